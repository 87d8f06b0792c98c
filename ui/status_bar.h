#pragma once

#include <QString>
#include <QWidget>
#include <vector>

class QSizeGrip;

namespace tabtransform {

// A status bar of fixed panels, drawn side by side from the left with two pixels between them,
// each with its own width, alignment and bevel. It reports every release of a mouse button with
// the point in its own coordinates.
class TStatusBar : public QWidget {
    Q_OBJECT

  public:
    struct Panel {
        QString text;
        int width;
        Qt::Alignment alignment;
        bool raised;
    };

    explicit TStatusBar(QWidget* parent = nullptr);

    void SetPanels(std::vector<Panel> panels);
    const std::vector<Panel>& Panels() const { return panels_; }
    // The rectangle of panel `index` in the bar's coordinates.
    QRect PanelRect(std::size_t index) const;

  signals:
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint point);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    std::vector<Panel> panels_;
    QSizeGrip* grip_;
};

}  // namespace tabtransform

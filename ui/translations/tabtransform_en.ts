<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru">
<context>
    <name>MessageSink</name>
    <message>
        <source>Да</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Нет</source>
        <translation>No</translation>
    </message>
</context>
<context>
    <name>tabtransform::TFitDialog</name>
    <message>
        <source>Общие точки (*.txt *.csv);;Все файлы (*)</source>
        <translation>Common points (*.txt *.csv);;All files (*)</translation>
    </message>
    <message>
        <source>Сохранить общие точки</source>
        <translation>Save common points</translation>
    </message>
    <message>
        <source>Загрузить общие точки</source>
        <translation>Load common points</translation>
    </message>
    <message>
        <source>Ключ по общим точкам</source>
        <translation>Key from common points</translation>
    </message>
    <message>
        <source>Вставить</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>Удалить строку</source>
        <translation>Delete row</translation>
    </message>
    <message>
        <source>Загрузить…</source>
        <translation>Load…</translation>
    </message>
    <message>
        <source>Сохранить…</source>
        <translation>Save…</translation>
    </message>
    <message>
        <source>Имя</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>длина</source>
        <translation>length</translation>
    </message>
    <message>
        <source>Применить</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Поворот: </source>
        <translation>Rotation: </translation>
    </message>
    <message>
        <source>Масштаб: </source>
        <translation>Scale: </translation>
    </message>
    <message>
        <source>СКО: </source>
        <translation>RMS: </translation>
    </message>
</context>
<context>
    <name>tabtransform::TMain</name>
    <message>
        <source>Файл</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Преобразовать файлы…</source>
        <translation>Convert files…</translation>
    </message>
    <message>
        <source>Просмотр…</source>
        <translation>Preview…</translation>
    </message>
    <message>
        <source>Отменить последнее преобразование</source>
        <translation>Undo the last conversion</translation>
    </message>
    <message>
        <source>Выход</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Ключ</source>
        <translation>Key</translation>
    </message>
    <message>
        <source>Ключ по общим точкам…</source>
        <translation>Key from common points…</translation>
    </message>
    <message>
        <source>Справка</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>О программе</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Выбор растрового изображения</source>
        <translation>Choose raster tables</translation>
    </message>
    <message>
        <source>Файлы привязки растров (%1)</source>
        <translation>Georeferencing files (%1)</translation>
    </message>
    <message>
        <source>Папка</source>
        <translation>Folder</translation>
    </message>
</context>
<context>
    <name>tabtransform::TPreview</name>
    <message>
        <source>Просмотр</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>Преобразовать</source>
        <translation>Convert</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
</context>
</TS>

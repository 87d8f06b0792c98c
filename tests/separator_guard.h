#pragma once

#include "core/decimal_separator.h"

// Sets the user's decimal separator for one scope and puts the old one back.
class SeparatorGuard {
  public:
    explicit SeparatorGuard(char separator) : saved_(tabtransform::DecimalSeparator()) {
        tabtransform::SetDecimalSeparator(separator);
    }
    ~SeparatorGuard() { tabtransform::SetDecimalSeparator(saved_); }
    SeparatorGuard(const SeparatorGuard&) = delete;
    SeparatorGuard& operator=(const SeparatorGuard&) = delete;

  private:
    char saved_;
};

#include "curves/discounting.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

namespace {
constexpr const char* kDiscountingPrefix = "Discounting Type: ";
constexpr const char* kDiscountingSuffix = " is not supported";
}  // namespace

double discount_factor(double rate, double t, DiscountingType type) {
    switch (type) {
    case DiscountingType::SIMPLE: {
        const double growth = rate + 1.0;
        const double one_year_factor = 1.0 / growth;
        return std::pow(one_year_factor, t);
    }
    case DiscountingType::CONTINUOUS:
        return std::exp((-rate) * t);
    }
    throw std::runtime_error(kDiscountingPrefix + std::to_string(static_cast<int>(type)) +
                             kDiscountingSuffix);
}

// Cost of one residual evaluation of the NSS fit, per stored cash flow.
//
// The fit evaluates its residuals hundreds of times per calibration (once per step and six
// more times per forward-difference Jacobian), so this is the inner loop of every curve fit.
// Flows are 40 semiannual bonds of 1 to 30 years, as a dense government curve would give:
// once paying on shared coupon dates (one issuer's usual roll days), once on dates all
// distinct (the worst case: nothing to share).

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <type_traits>
#include <vector>

#include <unsupported/Eigen/NonLinearOptimization>
#include <unsupported/Eigen/NumericalDiff>

#include "curves/calibration_data.hpp"
#include "curves/levenberg_marquardt.hpp"
#include "curves/nss_local_fit.hpp"
#include "curves/nss_parameters.hpp"

namespace {

using Clock = std::chrono::steady_clock;

YieldCurves::CalibrationData make_problem(DiscountingType discounting, bool shared_dates,
                                          std::size_t& flow_count) {
    constexpr int kBonds = 40;
    std::vector<std::vector<CashFlow>> flows(kBonds);
    std::vector<double> prices(kBonds, 1.0);
    std::vector<double> face_values(kBonds, 100.0);
    flow_count = 0;
    for (int i = 0; i < kBonds; ++i) {
        const int periods = 2 + (58 * i) / (kBonds - 1);  // 1 to 30 years
        for (int k = 1; k <= periods; ++k) {
            const double amount = 2.25 + (k == periods ? 100.0 : 0.0);
            const double offset = shared_dates ? 0.1 : 0.1 + 0.003 * i;
            flows[i].push_back(CashFlow{date::year{2027} / 1 / 1, 0.5 * k - offset, amount});
        }
        flow_count += flows[i].size();
    }
    return YieldCurves::CalibrationData(prices, flows, face_values, discounting);
}

void measure(const char* label, DiscountingType discounting, bool shared_dates) {
    std::size_t flow_count = 0;
    const YieldCurves::CalibrationData data = make_problem(discounting, shared_dates, flow_count);
    const YieldCurves::NSSCalibrationFunctor functor(data);
    Eigen::VectorXd x(YieldCurves::kNssParameterCount);
    x << 0.045, -0.008, -0.012, 0.015, 1.6, 9.0;
    Eigen::VectorXd residuals(functor.values());
    double sink = 0.0;
    constexpr int kRepeats = 20000;
    double best = 1e300;
    for (int round = 0; round < 5; ++round) {
        const auto start = Clock::now();
        for (int r = 0; r < kRepeats; ++r) {
            x[0] += 1e-12;  // a new point each time, as in the search
            functor(x, residuals);
            sink += residuals[0];
        }
        const std::chrono::duration<double, std::nano> elapsed = Clock::now() - start;
        best = std::min(best, elapsed.count() / kRepeats);
    }
    std::printf("%-11s %-9s %5zu flows %5zu dates %8.2f us per evaluation %6.2f ns per flow%s\n",
                label, shared_dates ? "shared" : "distinct", flow_count, data.times.size(),
                best / 1000.0, best / static_cast<double>(flow_count), sink == 42.0 ? " " : "");
}

// The default fit's forward-difference Jacobian as Eigen's NumericalDiff computes it (every
// bump re-evaluates all three exponentials per time) against the functor's own, which keeps
// the exponentials a bump leaves unchanged; and whole searches with each, which take the same
// steps bit for bit.
void measure_jacobian(const char* label, DiscountingType discounting, bool shared_dates) {
    std::size_t flow_count = 0;
    const YieldCurves::CalibrationData data = make_problem(discounting, shared_dates, flow_count);
    YieldCurves::NSSCalibrationFunctor functor(data);
    Eigen::NumericalDiff<YieldCurves::NSSCalibrationFunctor, Eigen::Forward> plain(functor, 0.0);
    Eigen::VectorXd x(YieldCurves::kNssParameterCount);
    x << 0.045, -0.008, -0.012, 0.015, 1.6, 9.0;
    Eigen::MatrixXd jacobian(functor.values(), YieldCurves::kNssParameterCount);
    constexpr int kRepeats = 3000;
    auto best_of = [&](auto&& work) {
        double best = 1e300;
        for (int round = 0; round < 5; ++round) {
            const auto start = Clock::now();
            for (int r = 0; r < kRepeats; ++r) {
                work();
            }
            const std::chrono::duration<double, std::micro> elapsed = Clock::now() - start;
            best = std::min(best, elapsed.count() / kRepeats);
        }
        return best;
    };
    const double numerical = best_of([&] { plain.df(x, jacobian); });
    const double reused = best_of([&] { functor.df(x, jacobian); });

    auto search = [&](auto& differentiated) {
        Eigen::VectorXd point(YieldCurves::kNssParameterCount);
        point << 0.04, 0.0, 0.0, 0.0, 2.0, 10.0;
        Eigen::LevenbergMarquardt<std::decay_t<decltype(differentiated)>, double> lm(
            differentiated);
        const double tolerance = std::sqrt(std::numeric_limits<double>::epsilon());
        YieldCurves::configure(lm, tolerance, tolerance, 10000);
        lm.minimize(point);
    };
    auto best_search = [&](auto& differentiated) {
        double best = 1e300;
        for (int round = 0; round < 5; ++round) {
            const auto start = Clock::now();
            search(differentiated);
            const std::chrono::duration<double, std::micro> elapsed = Clock::now() - start;
            best = std::min(best, elapsed.count());
        }
        return best;
    };
    const double plain_search = best_search(plain);
    const double reused_search = best_search(functor);
    std::printf(
        "%-11s %-9s Jacobian %7.2f us -> %7.2f us (%.2fx)   whole fit %8.1f us -> %8.1f us "
        "(%.2fx)\n",
        label, shared_dates ? "shared" : "distinct", numerical, reused, numerical / reused,
        plain_search, reused_search, plain_search / reused_search);
}

}  // namespace

int main() {
    std::printf("NSS fit residuals over stored flows (40 bonds), best of 5 rounds\n");
    for (const bool shared_dates : {true, false}) {
        measure("CONTINUOUS", DiscountingType::CONTINUOUS, shared_dates);
        measure("SIMPLE", DiscountingType::SIMPLE, shared_dates);
    }
    std::printf(
        "\nThe default fit, NumericalDiff vs exponentials reused (same steps, bit for bit)\n");
    for (const bool shared_dates : {true, false}) {
        measure_jacobian("CONTINUOUS", DiscountingType::CONTINUOUS, shared_dates);
        measure_jacobian("SIMPLE", DiscountingType::SIMPLE, shared_dates);
    }
    std::printf("\n");
    return 0;
}

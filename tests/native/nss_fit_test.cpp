// The local fit's Jacobian reuses the exponentials a bump leaves unchanged; it must give the
// search Eigen's NumericalDiff would, bit for bit. And the global fit's analytic Jacobian must
// agree with differences of its own residuals.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <Eigen/Core>
#include <date/date.h>
#include <gtest/gtest.h>
#include <unsupported/Eigen/NonLinearOptimization>
#include <unsupported/Eigen/NumericalDiff>

#include "curves/calibration_data.hpp"
#include "curves/discounting.hpp"
#include "curves/levenberg_marquardt.hpp"
#include "curves/nss_calibration.hpp"
#include "curves/nss_global_fit.hpp"
#include "curves/nss_local_fit.hpp"
#include "curves/nss_model.hpp"
#include "curves/nss_parameters.hpp"
#include "instruments/debt_instrument.hpp"

namespace {

using YieldCurveModels::NielsonSiegelSvenssonModel;
using YieldCurves::CalibrationData;
using YieldCurves::NSSCalibrationFunctor;

const date::year_month_day kPaid = date::year{2030} / 1 / 15;

// Semiannual bonds of 1 to 30 years priced off a known curve and nudged, so that no fit is
// perfect; with `shared` their coupons fall on common dates, otherwise every date differs. A
// flow due now (t = 0) is included, whose rate takes the model's short-rate limit.
CalibrationData bond_problem(DiscountingType type, bool shared) {
    const NielsonSiegelSvenssonModel truth{0.045, -0.02, 0.015, -0.01, 1.3, 8.0};
    std::vector<double> prices;
    std::vector<std::vector<CashFlow>> rows;
    std::vector<double> faces;
    for (int i = 0; i < 12; ++i) {
        const int periods = 2 + 5 * i;
        const double offset = shared ? 0.1 : 0.1 + 0.01 * i;
        std::vector<CashFlow> flows;
        double price = 0.0;
        for (int k = 1; k <= periods; ++k) {
            const double t = 0.5 * k - offset;
            const double amount = 2.0 + (k == periods ? 100.0 : 0.0);
            flows.push_back(CashFlow{kPaid, t, amount});
            price += truth.df(t, type) * amount / 100.0;
        }
        rows.push_back(flows);
        prices.push_back(price * (1.0 + 0.001 * ((i % 3) - 1)));
        faces.push_back(100.0);
    }
    rows.push_back({CashFlow{kPaid, 0.0, 100.0}});
    prices.push_back(0.9999);
    faces.push_back(100.0);
    return CalibrationData(prices, rows, faces, type);
}

struct SearchTrace {
    std::vector<Eigen::VectorXd> iterates;
    std::vector<int> statuses;
    Eigen::Index evaluations = 0;
    Eigen::Index jacobians = 0;
};

// The whole search, one iterate per step, with the minimiser set as the curve sets it.
template <typename Differentiated>
SearchTrace trace_search(Differentiated& functor, Eigen::VectorXd x, int max_evaluations) {
    Eigen::LevenbergMarquardt<Differentiated, double> lm(functor);
    const double tolerance = std::sqrt(std::numeric_limits<double>::epsilon());
    YieldCurves::configure(lm, tolerance, tolerance, max_evaluations);
    SearchTrace trace;
    Eigen::LevenbergMarquardtSpace::Status status = lm.minimizeInit(x);
    trace.statuses.push_back(status);
    while (status == Eigen::LevenbergMarquardtSpace::NotStarted ||
           status == Eigen::LevenbergMarquardtSpace::Running) {
        status = lm.minimizeOneStep(x);
        trace.iterates.push_back(x);
        trace.statuses.push_back(status);
    }
    trace.evaluations = lm.nfev;
    trace.jacobians = lm.njev;
    return trace;
}

struct ReuseCase {
    const char* name;
    DiscountingType type;
    bool shared_dates;
    NielsonSiegelSvenssonModel seed;
};

class ForwardDifferenceReuse : public ::testing::TestWithParam<ReuseCase> {};

TEST_P(ForwardDifferenceReuse, JacobianIsNumericalDiffsBitForBit) {
    const ReuseCase& row = GetParam();
    const CalibrationData data = bond_problem(row.type, row.shared_dates);
    const NSSCalibrationFunctor fast(data);
    const Eigen::NumericalDiff<NSSCalibrationFunctor, Eigen::Forward> plain(fast, 0.0);
    const Eigen::VectorXd x = YieldCurves::to_parameters(row.seed);
    Eigen::MatrixXd fast_jacobian(fast.values(), 6);
    Eigen::MatrixXd plain_jacobian(fast.values(), 6);
    EXPECT_EQ(fast.df(x, fast_jacobian), plain.df(x, plain_jacobian));
    for (Eigen::Index i = 0; i < fast_jacobian.rows(); ++i) {
        for (Eigen::Index j = 0; j < 6; ++j) {
            // Exact equality, NaN included (a NaN seed gives NaN columns on both sides).
            const double a = fast_jacobian(i, j);
            const double b = plain_jacobian(i, j);
            EXPECT_TRUE(a == b || (std::isnan(a) && std::isnan(b)))
                << "row " << i << " column " << j << ": " << a << " vs " << b;
        }
    }
}

TEST_P(ForwardDifferenceReuse, SearchTakesTheSameStepsAndEvaluations) {
    const ReuseCase& row = GetParam();
    const CalibrationData data = bond_problem(row.type, row.shared_dates);
    NSSCalibrationFunctor fast(data);
    Eigen::NumericalDiff<NSSCalibrationFunctor, Eigen::Forward> plain(fast, 0.0);
    const Eigen::VectorXd seed = YieldCurves::to_parameters(row.seed);
    for (const int budget : {1, 8, 30, 100, 10000}) {
        const SearchTrace with_reuse = trace_search(fast, seed, budget);
        const SearchTrace without = trace_search(plain, seed, budget);
        ASSERT_EQ(with_reuse.iterates.size(), without.iterates.size()) << "budget " << budget;
        for (std::size_t step = 0; step < without.iterates.size(); ++step) {
            const Eigen::VectorXd& a = with_reuse.iterates[step];
            const Eigen::VectorXd& b = without.iterates[step];
            for (Eigen::Index p = 0; p < 6; ++p) {
                EXPECT_TRUE(a[p] == b[p] || (std::isnan(a[p]) && std::isnan(b[p])))
                    << "budget " << budget << " step " << step << " parameter " << p;
            }
        }
        EXPECT_EQ(with_reuse.statuses, without.statuses) << "budget " << budget;
        EXPECT_EQ(with_reuse.evaluations, without.evaluations) << "budget " << budget;
        EXPECT_EQ(with_reuse.jacobians, without.jacobians) << "budget " << budget;

        // The library's own search ends where the plain one does, counting the same.
        Eigen::VectorXd x = seed;
        int evaluations = -1;
        EXPECT_EQ(YieldCurves::minimize(fast, x, budget, &evaluations), without.statuses.back());
        EXPECT_EQ(evaluations, without.evaluations);
        if (!without.iterates.empty()) {
            const Eigen::VectorXd& last = without.iterates.back();
            for (Eigen::Index p = 0; p < 6; ++p) {
                EXPECT_TRUE(x[p] == last[p] || (std::isnan(x[p]) && std::isnan(last[p])));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    SeedsAndDiscounting, ForwardDifferenceReuse,
    ::testing::Values(ReuseCase{"continuous_shared",
                                DiscountingType::CONTINUOUS,
                                true,
                                {0.04, -0.01, 0.01, 0.01, 1.0, 5.0}},
                      ReuseCase{"continuous_distinct",
                                DiscountingType::CONTINUOUS,
                                false,
                                {0.04, -0.01, 0.01, 0.01, 1.0, 5.0}},
                      ReuseCase{"simple_shared",
                                DiscountingType::SIMPLE,
                                true,
                                {0.05, -0.02, 0.0, 0.0, 2.0, 10.0}},
                      ReuseCase{"neutral_seed", DiscountingType::CONTINUOUS, true, {}},
                      ReuseCase{"zero_betas_equal_taus",
                                DiscountingType::SIMPLE,
                                false,
                                {0.0, 0.0, 0.0, 0.0, 3.0, 3.0}},
                      ReuseCase{"nan_seed",
                                DiscountingType::CONTINUOUS,
                                true,
                                {std::nan(""), 0.0, 0.0, 0.0, 1.0, 1.0}}),
    [](const ::testing::TestParamInfo<ReuseCase>& info) { return info.param.name; });

// A functor's analytic Jacobian at x against central differences of its own residuals (step h),
// within `tolerance` relative to each difference (plus the same absolute).
template <typename Functor>
void expect_jacobian_of_differences(const Functor& functor, const Eigen::VectorXd& x, double h,
                                    double tolerance, const std::string& where) {
    Eigen::MatrixXd analytic(functor.values(), x.size());
    EXPECT_EQ(functor.df(x, analytic), 0);
    for (Eigen::Index p = 0; p < x.size(); ++p) {
        Eigen::VectorXd up = x;
        Eigen::VectorXd down = x;
        up[p] += h;
        down[p] -= h;
        Eigen::VectorXd f_up(functor.values());
        Eigen::VectorXd f_down(functor.values());
        functor(up, f_up);
        functor(down, f_down);
        const Eigen::VectorXd numeric = (f_up - f_down) / (2.0 * h);
        for (Eigen::Index i = 0; i < numeric.size(); ++i) {
            EXPECT_NEAR(analytic(i, p), numeric[i], tolerance * (1.0 + std::abs(numeric[i])))
                << where << ": residual " << i << " parameter " << p;
        }
    }
}

// The global fit's Jacobian against central differences of its own residuals, in the searched
// coordinates (log decay times), inside the decay-time bounds and with the two apart.
TEST(GlobalJacobian, AgreesWithDifferencesOfTheResiduals) {
    for (const DiscountingType type : {DiscountingType::CONTINUOUS, DiscountingType::SIMPLE}) {
        const CalibrationData data = bond_problem(type, false);
        const YieldCurves::NSSGlobalCalibrationFunctor functor(data);
        const Eigen::VectorXd x =
            YieldCurves::to_search_parameters({0.04, -0.015, 0.02, -0.005, 1.7, 6.0});
        expect_jacobian_of_differences(functor, x, 1e-6, 1e-7,
                                       type == DiscountingType::SIMPLE ? "simple" : "continuous");
    }
}

// The valley's coordinates (beta0, beta1, s, c, m, g) against central differences of its own
// residuals, either sign of the gap: decay times 1 % apart with betas near +-2, and a point
// where the betas' bound holds c (s and g then move it along the bound).
TEST(ValleyJacobian, AgreesWithDifferencesOfTheResiduals) {
    const CalibrationData data = bond_problem(DiscountingType::CONTINUOUS, false);
    const YieldCurves::NSSGlobalCalibrationFunctor global(data);
    for (const double orientation : {1.0, -1.0}) {
        const YieldCurves::NSSValleyFunctor valley(global, orientation);
        for (const double spread : {0.02, 0.5}) {
            Eigen::VectorXd z(6);
            z << 0.04, -0.015, 0.01, spread, std::log(3.0), orientation * 0.01;
            expect_jacobian_of_differences(
                valley, z, 1e-7, 1e-6,
                "c " + std::to_string(spread) + " orientation " + std::to_string(orientation));
        }
    }
}

// Within the bounds the valley's coordinates and the global search's convert both ways, and the
// humps' betas the bound holds come out at the bound, never beyond it.
TEST(ValleyCoordinates, ConvertBothWaysAndHoldTheBetasWithinTheirBound) {
    const CalibrationData data = bond_problem(DiscountingType::CONTINUOUS, false);
    const YieldCurves::NSSGlobalCalibrationFunctor global(data);
    const YieldCurves::NSSValleyFunctor valley(global, 1.0);
    Eigen::VectorXd z(6);
    z << 0.158, -0.044, -0.047, -0.048, std::log(4.12), 0.0078;
    const Eigen::VectorXd back = valley.from_global(valley.to_global(z));
    for (Eigen::Index p = 0; p < 6; ++p) {
        EXPECT_NEAR(back[p], z[p], 1e-14) << "coordinate " << p;
    }
    z[3] = 1.0;  // c / g = 128: far beyond the bound
    const NielsonSiegelSvenssonModel held =
        YieldCurves::from_search_parameters(valley.to_global(z));
    EXPECT_LE(std::max(std::abs(held.beta2), std::abs(held.beta3)), YieldCurves::kMaxBeta);
    EXPECT_NEAR(std::max(std::abs(held.beta2), std::abs(held.beta3)), YieldCurves::kMaxBeta, 1e-6);
}

TEST(GlobalFit, RecoversTheCurveOfExactPrices) {
    // Zero-coupon prices off a curve whose decay times are far from any seed.
    const NielsonSiegelSvenssonModel truth{0.0236, 0.0001, -0.0224, 0.027, 0.55, 12.0};
    std::vector<double> prices;
    std::vector<std::vector<CashFlow>> rows;
    for (const double t : {0.25, 0.5, 1.0, 2.0, 3.0, 5.0, 7.0, 10.0, 20.0, 30.0}) {
        prices.push_back(truth.df(t, DiscountingType::CONTINUOUS));
        rows.push_back({CashFlow{kPaid, t, 1.0}});
    }
    const CalibrationData data(prices, rows, std::vector<double>(rows.size(), 1.0),
                               DiscountingType::CONTINUOUS);
    const YieldCurves::FitResult fit =
        YieldCurves::fit_global(data, NielsonSiegelSvenssonModel{}, 10000, 1e-10);
    EXPECT_TRUE(fit.outcome.converged) << "status " << fit.outcome.status;
    EXPECT_LE(fit.outcome.evaluations, 10000);
    for (double t = 0.25; t <= 30.0; t += 0.25) {
        EXPECT_NEAR(fit.model.spot_rate(t), truth.spot_rate(t), 1e-6) << "t " << t;
    }
}

TEST(GlobalFit, NeverSpendsMoreThanItsBudget) {
    const CalibrationData data = bond_problem(DiscountingType::CONTINUOUS, true);
    for (const int budget : {1, 2, 5, 57, 300, 400, 700, 1000}) {
        const YieldCurves::FitResult fit =
            YieldCurves::fit_global(data, NielsonSiegelSvenssonModel{}, budget, 1e-8);
        EXPECT_LE(fit.outcome.evaluations, budget);
        if (!fit.outcome.converged) {
            EXPECT_EQ(fit.outcome.status, 5) << "budget " << budget;  // too many evaluations
        }
    }
}

}  // namespace

// The calibration's residuals and the reading of the minimiser's status, which Python only
// sees through whole fits.

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <Eigen/Core>
#include <date/date.h>
#include <gtest/gtest.h>

#include "curves/calibration_data.hpp"
#include "curves/discounting.hpp"
#include "curves/fit_outcome.hpp"
#include "curves/nss_local_fit.hpp"
#include "curves/nss_model.hpp"
#include "curves/nss_parameters.hpp"
#include "instruments/debt_instrument.hpp"
#include "test_support.hpp"

namespace {

using test_support::expect_throw_message;
using YieldCurveModels::NielsonSiegelSvenssonModel;
using YieldCurves::NSSCalibrationFunctor;

// Shared by each hand-made flow. The expected prices below are computed from time and amount
// alone, so a flow at 0.5 or 30 years does not have to agree with this date.
const date::year_month_day kPaid = test_support::ymd(2030, 1, 15);

CashFlow flow(double time, double amount) { return CashFlow{kPaid, time, amount}; }

// The values stand in the order beta0 to beta3, tau1, tau2, the order ConvertInModelOrder checks.
// Non-zero betas and two different taus make the rate vary with time, so a residual computed with
// the wrong term or the wrong payment time shows up, which a flat curve would hide.
NielsonSiegelSvenssonModel humped() { return {0.03, -0.01, 0.02, 0.01, 1.5, 8.0}; }

// Gathered data with the local fit's residuals over it: the functor refers to the data, so the
// two live and die together.
struct LocalProblem {
    // The prices are taken by value and moved into the data; the functor is then built over the
    // member data, not over the arguments, so a caller may pass temporaries.
    LocalProblem(std::vector<double> prices, const std::vector<std::vector<CashFlow>>& rows,
                 const std::vector<double>& faces, DiscountingType type)
        : data(std::move(prices), rows, faces, type), functor(data) {}
    // A copied functor would still refer to the data of the object it was copied from, and dangle
    // once that object is gone. Deleting the copy also leaves the type without a move, so a
    // function can return one only by constructing it in the return statement.
    LocalProblem(const LocalProblem&) = delete;
    LocalProblem& operator=(const LocalProblem&) = delete;

    // Must stay declared before the functor: members are initialised in declaration order and
    // destroyed in reverse, so the data exists for as long as the functor refers to it.
    YieldCurves::CalibrationData data;
    NSSCalibrationFunctor functor;
};

// Runs the functor once at x and returns one residual per instrument. The vector is sized from
// values() before the call, so the functor has a slot for each residual. A non-zero return is
// recorded as a failure but the helper carries on, since GoogleTest's ASSERT macros cannot be used
// in a function that returns a value.
Eigen::VectorXd evaluate(const NSSCalibrationFunctor& functor, const Eigen::VectorXd& x) {
    Eigen::VectorXd residuals(functor.values());
    EXPECT_EQ(functor(x, residuals), 0);
    return residuals;
}

// Model price per unit of face value, discounting each flow at the model's own spot rate.
double unit_model_price(const NielsonSiegelSvenssonModel& model, const std::vector<CashFlow>& rows,
                        double face_value, DiscountingType type) {
    // The order of the arithmetic matters: the amount is divided by the face first, then
    // multiplied by the factor, and the flows are added in row order.
    // SharedPaymentTimesGiveEachFlowItsExactDiscountFactor compares against this sum with
    // EXPECT_EQ, and a reordering that is equal on paper could change the last bits.
    double price = 0.0;
    for (const CashFlow& row : rows) {
        price += model.df(row.time, type) * (row.amount / face_value);
    }
    return price;
}

TEST(NssParameters, ConvertInModelOrder) {
    // Six different values, so that any two parameters swapped in either direction show up. The
    // conversion does no arithmetic, hence the exact comparisons.
    const NielsonSiegelSvenssonModel model{1.0, 2.0, 3.0, 4.0, 5.0, 6.0};
    const Eigen::VectorXd x = YieldCurves::to_parameters(model);
    ASSERT_EQ(x.size(), 6);
    for (Eigen::Index i = 0; i < 6; ++i) {
        EXPECT_EQ(x[i], static_cast<double>(i + 1));
    }
    const NielsonSiegelSvenssonModel back = YieldCurves::to_model(x);
    EXPECT_EQ(back.beta0, 1.0);
    EXPECT_EQ(back.beta1, 2.0);
    EXPECT_EQ(back.beta2, 3.0);
    EXPECT_EQ(back.beta3, 4.0);
    EXPECT_EQ(back.tau1, 5.0);
    EXPECT_EQ(back.tau2, 6.0);
}

TEST(NssResiduals, DimensionsAreSixParametersAndOneResidualPerInstrument) {
    // Empty flow rows are enough here: the number of residuals follows the number of instruments,
    // not the number of their flows.
    LocalProblem problem({0.99, 0.98, 0.97}, {{}, {}, {}}, {1.0, 1.0, 1.0},
                         DiscountingType::CONTINUOUS);
    NSSCalibrationFunctor& functor = problem.functor;
    EXPECT_EQ(functor.inputs(), 6);
    EXPECT_EQ(functor.values(), 3);
}

TEST(NssResiduals, FlatCurveByHand) {
    // A 5% flat curve: a 100-face bond paying 2.5 at half a year and 102.5 at one year.
    const NielsonSiegelSvenssonModel flat{0.05, 0.0, 0.0, 0.0, 1.0, 1.0};
    // With all betas but the first at zero the rate is 5% at every time. Per unit of face the
    // flows are 0.025 and 1.025, which are the numbers in the two hand-written prices.
    const std::vector<std::vector<CashFlow>> rows{{flow(0.5, 2.5), flow(1.0, 102.5)}};

    // Continuous: 0.025 * 0.97531 + 1.025 * 0.95123 is about 0.99939, so against a price of 0.99
    // the residual is about 0.00939 squared, or 8.8e-5.
    LocalProblem continuous_problem({0.99}, rows, {100.0}, DiscountingType::CONTINUOUS);
    NSSCalibrationFunctor& continuous = continuous_problem.functor;
    const double continuous_price = 0.025 * std::exp(-0.025) + 1.025 * std::exp(-0.05);
    EXPECT_NEAR(evaluate(continuous, YieldCurves::to_parameters(flat))[0],
                std::pow(0.99 - continuous_price, 2.0), 1e-15);

    // SIMPLE discounts by (1 + r)^-t, not by 1 / (1 + r * t): the half-year factor is 1 /
    // sqrt(1.05). The price is about 1.00059 and the residual about 1.12e-4.
    LocalProblem annual_problem({0.99}, rows, {100.0}, DiscountingType::SIMPLE);
    NSSCalibrationFunctor& annual = annual_problem.functor;
    const double annual_price = 0.025 / std::sqrt(1.05) + 1.025 / 1.05;
    EXPECT_NEAR(evaluate(annual, YieldCurves::to_parameters(flat))[0],
                std::pow(0.99 - annual_price, 2.0), 1e-15);
}

struct ResidualCase {
    // Becomes part of the test's name, so it must be unique within the suite and hold only
    // letters, digits and underscores.
    const char* name;
    DiscountingType type;
    double face_value;
};

class NssResidualTable : public ::testing::TestWithParam<ResidualCase> {};

TEST_P(NssResidualTable, SquaredErrorOfUnitPrice) {
    const ResidualCase& row = GetParam();
    const double face = row.face_value;
    // Amounts in currency units, as instruments report them: scaled by the face value.
    const std::vector<std::vector<CashFlow>> rows{
        {flow(0.25, face)},
        {flow(0.4, 0.02 * face), flow(1.4, 0.02 * face), flow(2.4, 1.02 * face)},
        {flow(1.0, 0.05 * face), flow(5.0, 0.05 * face), flow(9.0, 0.05 * face),
         flow(10.0, 1.05 * face)},
    };
    const std::vector<double> prices{0.994, 1.01, 1.12};
    LocalProblem problem(prices, rows, {face, face, face}, row.type);
    NSSCalibrationFunctor& functor = problem.functor;

    const NielsonSiegelSvenssonModel model = humped();
    const Eigen::VectorXd residuals = evaluate(functor, YieldCurves::to_parameters(model));
    ASSERT_EQ(residuals.size(), 3);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const double error = prices[i] - unit_model_price(model, rows[i], face, row.type);
        // The functor returns the squared error itself, not the error, so the expected value is
        // squared too. EXPECT_DOUBLE_EQ allows a few units in the last place.
        EXPECT_DOUBLE_EQ(residuals[static_cast<Eigen::Index>(i)], error * error) << "row " << i;
    }
}

// In the negative-face case the amounts carry the sign of the face as well, so the unit flows stay
// positive: 1.05 * -50 / -50 = 1.05. An absolute value taken on either side would break it.
INSTANTIATE_TEST_SUITE_P(
    ByDiscountingAndFace, NssResidualTable,
    ::testing::Values(ResidualCase{"continuous_unit", DiscountingType::CONTINUOUS, 1.0},
                      ResidualCase{"continuous_hundred", DiscountingType::CONTINUOUS, 100.0},
                      ResidualCase{"simple_unit", DiscountingType::SIMPLE, 1.0},
                      ResidualCase{"simple_million", DiscountingType::SIMPLE, 1e6},
                      ResidualCase{"continuous_negative_face", DiscountingType::CONTINUOUS, -50.0}),
    [](const ::testing::TestParamInfo<ResidualCase>& info) { return info.param.name; });

TEST(NssResiduals, EachInstrumentIsDividedByItsOwnFaceValue) {
    // The same unit flows at faces 1, 100 and 1e6 give one and the same residual.
    const std::vector<std::vector<CashFlow>> rows{
        {flow(3.0, 1.04)}, {flow(3.0, 104.0)}, {flow(3.0, 1.04e6)}};
    LocalProblem problem({0.95, 0.95, 0.95}, rows, {1.0, 100.0, 1e6}, DiscountingType::CONTINUOUS);
    NSSCalibrationFunctor& functor = problem.functor;
    const Eigen::VectorXd residuals = evaluate(functor, YieldCurves::to_parameters(humped()));
    EXPECT_DOUBLE_EQ(residuals[1], residuals[0]);
    EXPECT_DOUBLE_EQ(residuals[2], residuals[0]);
    // Guards the two equalities above: they would also hold if every residual were zero.
    EXPECT_GT(residuals[0], 0.0);
}

TEST(NssResiduals, OverAndUnderPricingWeighTheSame) {
    const NielsonSiegelSvenssonModel model = humped();
    const std::vector<CashFlow> bond{flow(1.0, 0.04), flow(2.0, 1.04)};
    // The fair price comes from the same model and flows as the residuals, so the quotes 0.01
    // above and below it are mispriced by exactly that much, up to rounding.
    const double fair = unit_model_price(model, bond, 1.0, DiscountingType::CONTINUOUS);
    LocalProblem problem({fair + 0.01, fair - 0.01, fair}, {bond, bond, bond}, {1.0, 1.0, 1.0},
                         DiscountingType::CONTINUOUS);
    NSSCalibrationFunctor& functor = problem.functor;
    const Eigen::VectorXd residuals = evaluate(functor, YieldCurves::to_parameters(model));
    // Squared errors, not signed ones: both mispricings give +1e-4, the fair price nothing.
    EXPECT_NEAR(residuals[0], 1e-4, 1e-15);
    EXPECT_NEAR(residuals[1], 1e-4, 1e-15);
    // The bound applies to a squared error: 1e-30 allows a rounding difference of 1e-15 in the
    // price.
    EXPECT_NEAR(residuals[2], 0.0, 1e-30);
}

TEST(NssResiduals, SharedPaymentTimesGiveEachFlowItsExactDiscountFactor) {
    // Bonds of one issuer share coupon dates; the residuals discount each distinct time once,
    // and must come out bit for bit as if every flow were discounted on its own.
    const std::vector<std::vector<CashFlow>> rows{
        {flow(2.5, 2.0), flow(0.5, 2.0), flow(2.5, 102.0)},
        {flow(0.5, 1.5), flow(1.5, 1.5), flow(2.5, 101.5)},
        {flow(1.5, 100.0)},
        {flow(7.25, 3.0), flow(0.5, 103.0)},
    };
    const std::vector<double> prices{1.01, 0.99, 0.97, 1.02};
    for (const DiscountingType type : {DiscountingType::CONTINUOUS, DiscountingType::SIMPLE}) {
        LocalProblem problem(prices, rows, {100.0, 100.0, 100.0, 100.0}, type);
        NSSCalibrationFunctor& functor = problem.functor;
        // Nine flows fall on only four distinct times: 0.5, 1.5, 2.5 and 7.25. The first row is
        // out of order and pays twice at 2.5, so merging times must neither rely on sorted input
        // nor drop a repeated flow.
        EXPECT_EQ(problem.data.times.size(), 4U);
        const NielsonSiegelSvenssonModel model = humped();
        const Eigen::VectorXd residuals = evaluate(functor, YieldCurves::to_parameters(model));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const double error = prices[i] - unit_model_price(model, rows[i], 100.0, type);
            EXPECT_EQ(residuals[static_cast<Eigen::Index>(i)], error * error) << "row " << i;
        }
    }
}

TEST(NssResiduals, InstrumentWithoutFlowsHasModelPriceZero) {
    LocalProblem problem({0.97, -0.5}, {{}, {}}, {1.0, 1.0}, DiscountingType::SIMPLE);
    NSSCalibrationFunctor& functor = problem.functor;
    const Eigen::VectorXd residuals = evaluate(functor, YieldCurves::to_parameters(humped()));
    // With no flows to add, the model price is 0 and the residual is the quoted price squared; the
    // negative quote gives (-0.5)^2 = 0.25.
    EXPECT_DOUBLE_EQ(residuals[0], 0.97 * 0.97);
    EXPECT_DOUBLE_EQ(residuals[1], 0.25);
}

TEST(NssResiduals, KeepsItsOwnCopyOfTheFlows) {
    std::vector<std::vector<CashFlow>> rows{{flow(2.0, 1.0)}};
    std::vector<double> faces{1.0};
    LocalProblem problem({0.9}, rows, faces, DiscountingType::CONTINUOUS);
    NSSCalibrationFunctor& functor = problem.functor;
    const Eigen::VectorXd x = YieldCurves::to_parameters(humped());
    const double before = evaluate(functor, x)[0];
    // The values are changed in place, without resizing, so a reference held to the caller's
    // vectors would read the new numbers and change the second residual.
    rows[0][0].amount = 50.0;
    rows[0][0].time = 20.0;
    faces[0] = 7.0;
    EXPECT_EQ(evaluate(functor, x)[0], before);
}

TEST(NssResiduals, UnsupportedDiscountingIsRefusedOnEvaluation) {
    // The problem is built outside the lambda, so construction has to accept the unsupported type
    // and the error has to come from the evaluation.
    LocalProblem problem({0.99}, {{flow(1.0, 1.0)}}, {1.0}, static_cast<DiscountingType>(2));
    NSSCalibrationFunctor& functor = problem.functor;
    Eigen::VectorXd residuals(1);
    expect_throw_message<std::runtime_error>(
        [&] { functor(YieldCurves::to_parameters(humped()), residuals); },
        "Discounting Type: 2 is not supported");
}

TEST(NssResiduals, ShortRateLimitAtTimeZero) {
    // A flow at t = 0 is not discounted at all, whatever the parameters.
    LocalProblem problem({0.5}, {{flow(0.0, 0.75)}}, {1.0}, DiscountingType::CONTINUOUS);
    NSSCalibrationFunctor& functor = problem.functor;
    // The factor is 1, so the residual is (0.5 - 0.75)^2 = 0.0625. The model's term (1 - exp(-t /
    // tau)) / (t / tau) is 0 / 0 at t = 0, and without its limit the result would be NaN.
    EXPECT_DOUBLE_EQ(evaluate(functor, YieldCurves::to_parameters(humped()))[0], 0.0625);
}

// Minimiser statuses, by their numbers: 1 relative reduction, 2 relative error, 3 both, 4 a
// zero-cosine gradient mean convergence; 0 improper input, 5 too many evaluations, 6 to 8 a
// tolerance too small to progress, 9 a user stop do not.
struct StatusCase {
    int status;
    bool converged;
};

class ConvergenceStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(ConvergenceStatus, Reading) {
    EXPECT_EQ(YieldCurves::is_converged(GetParam().status), GetParam().converged)
        << "status " << GetParam().status;
}

// Runs past both ends of the converged range 1 to 4, including negative statuses, so a test such
// as "at most 4" or "not zero" would fail.
INSTANTIATE_TEST_SUITE_P(AllStatuses, ConvergenceStatus,
                         ::testing::Values(StatusCase{-2, false}, StatusCase{-1, false},
                                           StatusCase{0, false}, StatusCase{1, true},
                                           StatusCase{2, true}, StatusCase{3, true},
                                           StatusCase{4, true}, StatusCase{5, false},
                                           StatusCase{6, false}, StatusCase{7, false},
                                           StatusCase{8, false}, StatusCase{9, false}),
                         [](const ::testing::TestParamInfo<StatusCase>& info) {
                             // A test name cannot contain a minus sign, so it is spelled out: -2
                             // gives status_minus2 and 7 gives status_7.
                             const int status = info.param.status;
                             // A bare number would be taken by CTest for an index and replaced by
                             // the case's bytes.
                             return status < 0 ? "status_minus" + std::to_string(-status)
                                               : "status_" + std::to_string(status);
                         });

// Zero-coupon instruments priced exactly on a known curve.
LocalProblem zero_coupon_problem(std::size_t count) {
    const NielsonSiegelSvenssonModel truth{0.035, -0.015, 0.02, 0.01, 1.2, 7.0};
    // The first count entries are used, so count must not exceed the ten listed here; nothing
    // checks it.
    const double maturities[] = {0.25, 0.5, 1.0, 2.0, 3.0, 5.0, 7.0, 10.0, 20.0, 30.0};
    std::vector<double> prices;
    std::vector<std::vector<CashFlow>> rows;
    std::vector<double> faces;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = maturities[i];
        // A flow of 100 on a face of 100 is one unit, so the price is the discount factor itself
        // and every residual vanishes at the true parameters.
        prices.push_back(truth.df(t, DiscountingType::CONTINUOUS));
        rows.push_back({flow(t, 100.0)});
        faces.push_back(100.0);
    }
    // Constructed directly in the caller's object, which keeps the functor's reference valid; a
    // named local could not be returned, as the type has neither copy nor move.
    return LocalProblem(prices, rows, faces, DiscountingType::CONTINUOUS);
}

// Differs from the true curve in most parameters, so the minimiser has to move to fit the
// zero-coupon prices.
const NielsonSiegelSvenssonModel kSeed{0.03, -0.01, 0.01, 0.01, 1.0, 5.0};

TEST(NssMinimize, ConvergedStatusOnNanResidualsIsNoFit) {
    // The gradient test passes on NaN residuals, so the status alone would call this a fit.
    LocalProblem problem = zero_coupon_problem(10);
    NSSCalibrationFunctor& functor = problem.functor;
    Eigen::VectorXd x = YieldCurves::to_parameters(kSeed);
    // beta0 enters the rate at every time, so this one NaN makes all ten residuals NaN.
    x[0] = std::nan("");
    const int status = YieldCurves::minimize(functor, x, 10000);
    EXPECT_TRUE(YieldCurves::is_converged(status)) << "status " << status;
    EXPECT_FALSE(YieldCurves::is_finite_fit(functor, x));

    // The counterpart on the same functor: an ordinary seed must pass is_finite_fit, which shows
    // that the check does not refuse everything and that the NaN run left nothing behind.
    Eigen::VectorXd fitted = YieldCurves::to_parameters(kSeed);
    YieldCurves::minimize(functor, fitted, 10000);
    EXPECT_TRUE(YieldCurves::is_finite_fit(functor, fitted));
}

TEST(NssMinimize, ConvergesOnAConsistentProblem) {
    LocalProblem problem = zero_coupon_problem(10);
    NSSCalibrationFunctor& functor = problem.functor;
    Eigen::VectorXd x = YieldCurves::to_parameters(kSeed);
    const int status = YieldCurves::minimize(functor, x, 10000);
    EXPECT_TRUE(YieldCurves::is_converged(status)) << "status " << status;
    const Eigen::VectorXd residuals = evaluate(functor, x);
    for (Eigen::Index i = 0; i < residuals.size(); ++i) {
        // A residual is a squared price error, so its root is the error per unit of face; the
        // bound of 1e-6 means a residual below 1e-12.
        EXPECT_LT(std::sqrt(residuals[i]), 1e-6) << "instrument " << i;
    }
}

struct ImproperCase {
    const char* name;
    std::size_t instruments;
    int max_evaluations;
};

class NssMinimizeImproper : public ::testing::TestWithParam<ImproperCase> {};

TEST_P(NssMinimizeImproper, TakesNoStep) {
    LocalProblem problem = zero_coupon_problem(GetParam().instruments);
    NSSCalibrationFunctor& functor = problem.functor;
    Eigen::VectorXd x = YieldCurves::to_parameters(kSeed);
    // Status 0 is improper input: five residuals or none cannot determine six parameters, and a
    // budget of zero or less allows no evaluation. The seed must come back unchanged, bit for bit.
    EXPECT_EQ(YieldCurves::minimize(functor, x, GetParam().max_evaluations), 0);
    EXPECT_EQ(x, YieldCurves::to_parameters(kSeed));
}

INSTANTIATE_TEST_SUITE_P(FewerResidualsThanParametersOrNoBudget, NssMinimizeImproper,
                         ::testing::Values(ImproperCase{"five_instruments", 5, 10000},
                                           ImproperCase{"no_instruments", 0, 10000},
                                           ImproperCase{"zero_evaluations", 10, 0},
                                           ImproperCase{"negative_evaluations", 10, -3}),
                         [](const ::testing::TestParamInfo<ImproperCase>& info) {
                             return info.param.name;
                         });

TEST(NssMinimize, SixInstrumentsAreAProperProblem) {
    LocalProblem problem = zero_coupon_problem(6);
    NSSCalibrationFunctor& functor = problem.functor;
    Eigen::VectorXd x = YieldCurves::to_parameters(kSeed);
    // Six residuals for six parameters is the smallest accepted size. Only the refusal is ruled
    // out; whether this fit converges is left open.
    EXPECT_NE(YieldCurves::minimize(functor, x, 10000), 0);
}

TEST(NssMinimize, ExhaustedBudgetLeavesTheLastIterate) {
    LocalProblem problem = zero_coupon_problem(10);
    NSSCalibrationFunctor& functor = problem.functor;
    const NielsonSiegelSvenssonModel neutral{};
    Eigen::VectorXd x = YieldCurves::to_parameters(neutral);
    // Copied because minimize writes its result into x, which would otherwise lose the starting
    // point.
    const Eigen::VectorXd seed = x;
    // The sum of the squared residuals, which is the quantity a least-squares minimiser reduces;
    // as each residual is already a squared error, price errors enter to the fourth power.
    const double seed_error = evaluate(functor, seed).squaredNorm();
    // One base evaluation, a seven-evaluation Jacobian per step and a trial each: 40 runs out.
    EXPECT_EQ(YieldCurves::minimize(functor, x, 40), 5);
    // With one trial a step, four steps cost 1 + 4 * 8 = 33 evaluations and a fifth would reach
    // 41, past the budget of 40. Status 5 therefore comes with an x that has moved and improved
    // but has not converged, so a caller must read the status before using it.
    EXPECT_NE(x, seed);
    EXPECT_LT(evaluate(functor, x).squaredNorm(), seed_error);
}

}  // namespace

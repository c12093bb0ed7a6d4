#include "curves/nss_calibration.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <unsupported/Eigen/NonLinearOptimization>
#include <unsupported/Eigen/NumericalDiff>

namespace YieldCurves {

Eigen::VectorXd to_parameters(const YieldCurveModels::NielsonSiegelSvenssonModel& model) {
    Eigen::VectorXd parameters(kNssParameterCount);
    parameters << model.beta0, model.beta1, model.beta2, model.beta3, model.tau1, model.tau2;
    return parameters;
}

YieldCurveModels::NielsonSiegelSvenssonModel to_model(const Eigen::VectorXd& parameters) {
    YieldCurveModels::NielsonSiegelSvenssonModel model;
    model.beta0 = parameters[0];
    model.beta1 = parameters[1];
    model.beta2 = parameters[2];
    model.beta3 = parameters[3];
    model.tau1 = parameters[4];
    model.tau2 = parameters[5];
    return model;
}

NSSCalibrationFunctor::NSSCalibrationFunctor(std::vector<double> prices_,
                                             const std::vector<std::vector<CashFlow>>& flows,
                                             const std::vector<double>& face_values,
                                             DiscountingType discounting_)
    : prices(std::move(prices_)), discounting(discounting_) {
    std::vector<double> flow_times;
    first_flow.reserve(flows.size() + 1);
    first_flow.push_back(0);
    for (std::size_t i = 0; i < flows.size(); ++i) {
        for (const CashFlow& flow : flows[i]) {
            flow_times.push_back(flow.time);
            // Prices are per unit of face value, so the flows they are matched to must be too.
            unit_amounts.push_back(flow.amount / face_values[i]);
        }
        first_flow.push_back(unit_amounts.size());
    }
    // Equal times are equal doubles (the same dates give the same year fraction), so exact
    // comparison finds the shared coupon dates and every flow keeps its exact discount factor.
    times = flow_times;
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    time_index.reserve(flow_times.size());
    for (const double time : flow_times) {
        time_index.push_back(static_cast<std::size_t>(
            std::lower_bound(times.begin(), times.end(), time) - times.begin()));
    }
    discount_factors_.resize(times.size());
}

int NSSCalibrationFunctor::operator()(const Eigen::VectorXd& x, Eigen::VectorXd& residuals) const {
    const YieldCurveModels::NielsonSiegelSvenssonModel model = to_model(x);
    for (std::size_t j = 0; j < times.size(); ++j) {
        discount_factors_[j] = discount_factor(model.spot_rate(times[j]), times[j], discounting);
    }
    for (std::size_t i = 0; i < prices.size(); ++i) {
        double model_price = 0.0;
        for (std::size_t k = first_flow[i]; k < first_flow[i + 1]; ++k) {
            model_price += discount_factors_[time_index[k]] * unit_amounts[k];
        }
        residuals[static_cast<Eigen::Index>(i)] = std::pow(prices[i] - model_price, 2.0);
    }
    return 0;
}

bool is_converged(int status) {
    switch (status) {
    case Eigen::LevenbergMarquardtSpace::RelativeReductionTooSmall:
    case Eigen::LevenbergMarquardtSpace::RelativeErrorTooSmall:
    case Eigen::LevenbergMarquardtSpace::RelativeErrorAndReductionTooSmall:
    case Eigen::LevenbergMarquardtSpace::CosinusTooSmall:
        return true;
    default:
        return false;
    }
}

bool is_finite_fit(const NSSCalibrationFunctor& functor, const Eigen::VectorXd& x) {
    if (!x.allFinite()) {
        return false;
    }
    Eigen::VectorXd residuals(functor.values());
    functor(x, residuals);
    return residuals.allFinite();
}

int minimize(const NSSCalibrationFunctor& functor, Eigen::VectorXd& x, int max_evaluations) {
    using Differentiated = Eigen::NumericalDiff<NSSCalibrationFunctor, Eigen::Forward>;
    Differentiated differentiated(functor, 0.0);
    Eigen::LevenbergMarquardt<Differentiated, double> lm(differentiated);
    const double tolerance = std::sqrt(std::numeric_limits<double>::epsilon());
    lm.parameters.factor = 100.0;
    lm.parameters.maxfev = static_cast<Eigen::Index>(max_evaluations);
    lm.parameters.ftol = tolerance;
    lm.parameters.xtol = tolerance;
    lm.parameters.gtol = 0.0;
    lm.parameters.epsfcn = 0.0;
    lm.useExternalScaling = false;

    Eigen::LevenbergMarquardtSpace::Status status = lm.minimizeInit(x);
    if (status == Eigen::LevenbergMarquardtSpace::ImproperInputParameters) {
        return static_cast<int>(status);  // too few instruments or no evaluations allowed
    }
    do {
        status = lm.minimizeOneStep(x);
    } while (status == Eigen::LevenbergMarquardtSpace::Running);
    return static_cast<int>(status);
}

}  // namespace YieldCurves

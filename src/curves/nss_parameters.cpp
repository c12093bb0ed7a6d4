/*
 * Converts the model's named fields to and from a vector of six numbers, each position standing
 * for the same parameter in both directions.
 */
#include "curves/nss_parameters.hpp"

namespace YieldCurves {

using YieldCurveModels::NielsonSiegelSvenssonModel;

// The parameter order, written once; to_model reads it back.
NSSParameterRow parameter_row(const NielsonSiegelSvenssonModel& model) {
    NSSParameterRow row;
    row << model.beta0, model.beta1, model.beta2, model.beta3, model.tau1, model.tau2;
    return row;
}

Eigen::VectorXd to_parameters(const NielsonSiegelSvenssonModel& model) {
    return parameter_row(model).transpose();
}

// Reads positions 0 to 5 without checking the length, so the caller must pass at least six values.
NielsonSiegelSvenssonModel to_model(const Eigen::VectorXd& parameters) {
    NielsonSiegelSvenssonModel model;
    model.beta0 = parameters[0];
    model.beta1 = parameters[1];
    model.beta2 = parameters[2];
    model.beta3 = parameters[3];
    model.tau1 = parameters[4];
    model.tau2 = parameters[5];
    return model;
}

}  // namespace YieldCurves

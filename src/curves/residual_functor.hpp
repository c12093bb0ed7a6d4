#pragma once
// What Eigen's Levenberg-Marquardt asks of a residual functor besides its inputs(), values(),
// operator() and df(): dynamic sizes over double vectors. Every fit's functor derives from it.

#include <Eigen/Core>

namespace YieldCurves {

struct ResidualFunctor {
    using Scalar = double;
    enum { InputsAtCompileTime = Eigen::Dynamic, ValuesAtCompileTime = Eigen::Dynamic };
    using InputType = Eigen::VectorXd;
    using ValueType = Eigen::VectorXd;
    using JacobianType = Eigen::MatrixXd;
};

}  // namespace YieldCurves

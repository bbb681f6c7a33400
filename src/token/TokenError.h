#pragma once
#include <stdexcept>

// An error of the token layer; what() is the text shown to the user.
class ETokenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

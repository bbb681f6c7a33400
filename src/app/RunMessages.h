#pragma once
#include <cstddef>
#include <exception>
#include <string>

#include "token/CertWrite.h"

// "Помилка запису сертифіката:<name>\r\nКод: <hex>", then the key pair's label and the
// refused step.
std::string WriteErrorText(const std::string& label, const ECertWriteError& error);

// How many pairs kept their identifier, and why.
struct TKeptIds {
    std::size_t readOnly = 0;
    std::size_t taken = 0;
};
std::string WrittenText(std::size_t count, const TKeptIds& kept);

// The general error report's text: a Ukrainian sentence, then the error's own text.
std::string ErrorReportText(const std::exception& error);

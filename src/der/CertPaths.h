// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string_view>

// DER paths into an X.509 certificate.
namespace certpath {
inline constexpr std::string_view kSubjectPublicKey = "SSoe0issssSsg";
inline constexpr std::string_view kSerialNumber = "SSoe0i";  // the whole INTEGER
inline constexpr std::string_view kIssuer = "SSoe0iss";
inline constexpr std::string_view kSubject = "SSoe0issss";
// The value of the subject's first commonName attribute.
inline constexpr std::string_view kSubjectCommonName = "SSoe0isss f2.5.4.3 X";
inline constexpr std::string_view kNotBefore = "SSoe0issST";
inline constexpr std::string_view kNotAfter = "SSoe0issStT";
inline constexpr std::string_view kKeyUsage = "SSoe0isssssoy1oy2E3 f2.5.29.15 obQ=G";
inline constexpr std::string_view kSubjectKeyId = "SSoe0isssssoy1oy2E3 f2.5.29.14 obQ=Q";
}  // namespace certpath

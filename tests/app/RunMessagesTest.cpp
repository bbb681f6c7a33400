// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "app/RunText.h"

// Each stored exception is rethrown and caught as std::exception, so ErrorReportText sees only the
// base reference; every expected text is a Ukrainian sentence, CRLF, then the exception's own
// what().
TEST(ErrorReportText, StartsWithAUkrainianSentenceAndKeepsTheDetail)
{
    const struct {
        std::exception_ptr error;
        std::string text;
    } cases[] = {
        {std::make_exception_ptr(std::bad_alloc()), "Недостатньо пам'яті\r\nstd::bad_alloc"},
        {std::make_exception_ptr(ETokenError("Token not present", CKR_TOKEN_NOT_PRESENT)),
         "Токен від'єднано\r\nToken not present"},
        {std::make_exception_ptr(
             ETokenError("C_CreateObject API function not available", CKR_FUNCTION_NOT_SUPPORTED, "C_CreateObject")),
         "Бібліотека PKCS#11 не підтримує потрібної функції\r\nC_CreateObject API function not available"},
        {std::make_exception_ptr(ETokenError::Refused("C_FindObjects", CKR_DEVICE_REMOVED)),
         "Помилка звернення до токена\r\nC_FindObjects: CKR_DEVICE_REMOVED"},
    };
    // A case whose exception does not derive from std::exception would escape the catch and fail
    // the test.
    for (const auto& c : cases) {
        try {
            std::rethrow_exception(c.error);
        } catch (const std::exception& error) {
            EXPECT_EQ(ErrorReportText(error), c.text);
        }
    }
}

TEST(WriteErrorText, NamesThePairAndTheStepWithEightHexDigits)
{
    // The error pairs the write step with the refused call, so the text can name both the step and
    // the function.
    const ECertWriteError error(TWriteStep::ChangePrivateKeyId,
                                ETokenError::Refused("C_SetAttributeValue", static_cast<CK_RV>(0xFFFFFFFF80000123ULL)));
    // A 64-bit value shows its low 32 bits only; it has no standard name.
    const std::string code = "0x80000123";
    // The code appears with 0x in the heading and the step's detail, and without it on the Код
    // line; the pair's label fills the Ключ line.
    EXPECT_EQ(WriteErrorText("Ключ RSA", error),
              "Помилка запису сертифіката:" + code +
                  "\r\nКод: 80000123\r\nКлюч: Ключ RSA\r\nКрок: зміна "
                  "ідентифікатора закритого ключа (C_SetAttributeValue: " +
                  code + ")");
}

TEST(WrittenText, AddsALinePerReasonForKeptIdentifiers)
{
    // One certificate gives the singular sentence without a count and no reason lines.
    EXPECT_EQ(WrittenText(1, {}), "Сертифікат успішно записаний");
    // Three written with reasons {2, 1}: the plural sentence with (3шт), then one line per reason
    // with its count, in the order given.
    EXPECT_EQ(WrittenText(3, {2, 1}),
              "Сертифікати успішно записані (3шт)\r\nІдентифікатор ключа залишено без змін, бо "
              "токен не дозволяє його змінити: 2шт\r\nІдентифікатор ключа залишено без змін, "
              "бо його вже має інша ключова пара: 1шт");
}

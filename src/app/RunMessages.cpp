/*
 * Builds the Ukrainian texts shown after a certificate write. A refused write gets the code's
 * name, its hex value, the key label and the refused step with the error's own text. Success gets
 * a sentence counting the certificates, with extra lines for pairs that kept their identifier. A
 * general error report opens with a sentence chosen by the exception's kind, then the error's own
 * text.
 */
#include "app/RunMessages.h"

#include <new>

#include "token/TokenOps.h"

namespace {
std::string StepText(TWriteStep step)
{
    // Steps with no case here, and values outside the enum, get an empty text.
    switch (step) {
    case TWriteStep::FindKeys:
        return "пошук ключової пари";
    case TWriteStep::CreateCertificate:
        return "створення нового сертифіката";
    case TWriteStep::ChangePrivateKeyId:
        return "зміна ідентифікатора закритого ключа";
    case TWriteStep::RemoveOldCertificate:
        return "видалення старого сертифіката";
    case TWriteStep::ChangePublicKeyId:
        return "зміна ідентифікатора відкритого ключа";
    case TWriteStep::Verify:
        return "перевірка записаного";
    }
    return {};
}
}

std::string WriteErrorText(const std::string& label, const ECertWriteError& error)
{
    return "Помилка запису сертифіката:" + RVToString(error.Rv()) + "\r\nКод: " + RVToHex(error.Rv()) +
           "\r\nКлюч: " + label + "\r\nКрок: " + StepText(error.Step()) + " (" + error.what() + ")";
}

std::string WrittenText(std::size_t count, const TKeptIds& kept)
{
    // One certificate gives the singular sentence. Any other count, such as 3, gives the plural
    // with "(3шт)".
    std::string text = count == 1 ? "Сертифікат успішно записаний"
                                  : "Сертифікати успішно записані (" + std::to_string(count) + "шт)";
    // Each reason adds a line only when its count is above zero.
    if (kept.readOnly > 0)
        text += "\r\nІдентифікатор ключа залишено без змін, бо токен не дозволяє його змінити: " +
                std::to_string(kept.readOnly) + "шт";
    if (kept.taken > 0)
        text += "\r\nІдентифікатор ключа залишено без змін, бо його вже має інша ключова пара: " +
                std::to_string(kept.taken) + "шт";
    return text;
}

std::string ErrorReportText(const std::exception& error)
{
    // Out-of-memory is checked first. Other non-token errors show their own text alone, and token
    // errors get a sentence chosen by their code.
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr)
        return std::string("Недостатньо пам'яті\r\n") + error.what();
    const auto* tokenError = dynamic_cast<const ETokenError*>(&error);
    if (tokenError == nullptr)
        return error.what();
    if (tokenError->Rv() == CKR_TOKEN_NOT_PRESENT)
        return std::string("Токен від'єднано\r\n") + error.what();
    if (tokenError->Rv() == CKR_FUNCTION_NOT_SUPPORTED)
        return std::string("Бібліотека PKCS#11 не підтримує потрібної функції\r\n") + error.what();
    return std::string("Помилка звернення до токена\r\n") + error.what();
}

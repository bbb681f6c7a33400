// SPDX-License-Identifier: Apache-2.0
#include "app/LoginTexts.h"

#include "app/RunText.h"
#include "token/Token.h"

namespace {
// Kept without a closing full stop: WrongPinText(false) returns it bare, and the other texts add
// ".", or "." with a line break, themselves before anything follows.
constexpr const char* WrongPin = "Помилка: Неправильний ПІН-код";
}

// The pointers point to string literals, so they stay valid for the whole run. Any code not
// listed, CKR_PIN_INCORRECT among them, gives "", which LoginRefusalText reads as "show the code
// alone".
const char* RefusalSentence(CK_RV rv)
{
    switch (rv) {
    case CKR_PIN_LOCKED:
        // Two adjacent literals form one sentence: without the PUK unlock the text says the device
        // is unusable, so no retry is suggested here as in the other cases.
        return "ПІН-код пристрою заблоковано після неправильних спроб. Розблокувати його може адміністратор "
               "PUK-кодом; без цього пристрій непридатний.";
    case CKR_PIN_EXPIRED:
        return "Строк дії ПІН-коду минув. Змініть ПІН-код засобами виробника пристрою і повторіть операцію.";
    case CKR_PIN_LEN_RANGE:
        return "Довжина ПІН-коду не підходить для цього пристрою. Перевірте ПІН-код і повторіть операцію.";
    case CKR_TOKEN_WRITE_PROTECTED:
        return "Пристрій захищений від запису. Зніміть захист від запису і повторіть операцію.";
    case CKR_DEVICE_MEMORY: return "На пристрої забракло пам’яті. Звільніть на ньому місце і повторіть операцію.";
    case CKR_DEVICE_REMOVED: return "Пристрій від’єднано під час роботи. Підключіть його знову і повторіть операцію.";
    case CKR_TOKEN_NOT_PRESENT: return "Токен або картку вийнято зі зчитувача. Вставте пристрій і повторіть операцію.";
    case CKR_SESSION_HANDLE_INVALID:
        return "Зв’язок із пристроєм втрачено (його могли від’єднати чи перезапустити). Повторіть операцію.";
    default: return "";
    }
}

const char* const PinPadText = "Введіть ПІН-код на клавіатурі зчитувача.";

// Lines here are joined with "\r\n", as in every multi-line text in this file; the second line
// tells the user that no login try was spent.
const char* const PinNotEncodableText = "Помилка: ПІН-код містить символ, якого немає в кодовій сторінці системи.\r\n"
                                        "Спробу входу не витрачено.";

const char* const PinEntryCancelledText = "Введення ПІН-коду скасовано.";

// Falls from label to serial to a bare prompt: an empty label with serial "1234" asks for the PIN
// of the token with serial number 1234.
std::string PinPromptText(const TTokenName& token)
{
    if (!token.label.empty())
        return "Введіть ПІН-код токена «" + token.label + "»:";
    if (!token.serial.empty())
        return "Введіть ПІН-код токена із серійним номером " + token.serial + ":";
    return "Введіть ПІН-код:";
}

std::string WrongPinText(bool finalTry)
{
    // With finalTry the bare WrongPin gets ".", a line break and a warning that one try is left;
    // without it, WrongPin is returned with no stop.
    return finalTry ? std::string(WrongPin) + ".\r\nЗалишилась остання спроба!" : WrongPin;
}

std::string UntypedPinRefusedText(const TTokenName& token, bool finalTry)
{
    // With finalTry the first part already ends in the last-try sentence, so no stop is added;
    // otherwise "." closes the bare WrongPin. Then come the token's name and why such a PIN is not
    // sent twice.
    return (finalTry ? WrongPinText(true) : WrongPinText(false) + ".") + "\r\n" + TokenNameText(token) +
        ": ПІН-код, не введений з клавіатури (з командного рядка, файлу ПІН-кодів або зі стандартного "
        "входу), вдруге не надсилається, щоб не витрачати спроби. Виправте ПІН-код і запустіть програму знову.";
}

std::string WornTokenSkippedText(const TTokenName& token)
{
    // Used when nobody watches: it points to an interactive run or to the /pins file as the ways
    // to reach this token.
    return TokenNameText(token) +
        ": пропущено. Токен повідомляє про неправильні спроби введення ПІН-коду, тому ПІН-код із "
        "командного рядка йому не надіслано. Запустіть програму для цього токена інтерактивно або "
        "вкажіть його ПІН-код у файлі ПІН-кодів (/pins).";
}

std::string WornTokenAskedText(const TTokenName& token)
{
    // Used when someone is at hand: the same reason as WornTokenSkippedText, but the user is asked
    // to type the PIN instead.
    return TokenNameText(token) +
        " повідомляє про неправильні спроби введення ПІН-коду, тому ПІН-код із командного рядка йому не "
        "надіслано: введіть ПІН-код самостійно.";
}

std::string NotInPinListText(const TTokenName& token)
{
    // Points to the serial number or the URI as /n shows them, these being the keys a PIN-list
    // line is written with.
    return TokenNameText(token) +
        ": пропущено. У файлі ПІН-кодів немає рядка для цього токена, а ввести ПІН-код нікому. Додайте "
        "рядок із серійним номером токена або його URI (як його показує /n) або запустіть програму "
        "інтерактивно.";
}

const char* const PinSwitchesTogetherText =
    "Параметри /p і /pins не можна задавати разом: ПІН-код з /p міг би потрапити на токен, для якого він "
    "не призначений. Запуск завершено, токени не змінено.";

std::string LastTryKeptText(bool afterWrongPin)
{
    const std::string lastTry = "Залишилась остання спроба введення ПІН-коду. Щоб не заблокувати пристрій, "
                                "програма без участі користувача її не використовує: запустіть програму "
                                "інтерактивно і введіть ПІН-код самостійно.";
    // std::string(".\r\n") is needed because WrongPin is a const char*, and two pointers cannot be
    // joined with +; the refusal line comes before the last-try paragraph.
    return afterWrongPin ? WrongPin + std::string(".\r\n") + lastTry : lastTry;
}

std::string LastTryWarningText(bool commandLinePinSetAside)
{
    const std::string warning = "Залишилась остання спроба введення ПІН-коду: ще один неправильний ПІН-код "
                                "заблокує пристрій.";
    // The extra line is added only when a /p PIN was actually held back for this try; otherwise
    // just the warning is shown.
    return commandLinePinSetAside ? warning +
            "\r\nПІН-код із командного рядка не надіслано, щоб не витратити цю спробу без вас: "
            "введіть ПІН-код самостійно."
                                  : warning;
}

std::string LoginRefusalText(CK_RV rv)
{
    // RVToString gives the code's name; the code line always comes last.
    const std::string code = "Помилка: " + RVToString(rv);
    const std::string sentence = RefusalSentence(rv);
    // E.g. CKR_PIN_EXPIRED gives its sentence, "\r\n", then "Помилка: " and the code; an unlisted
    // code gives the code line alone.
    return sentence.empty() ? code : sentence + "\r\n" + code;
}

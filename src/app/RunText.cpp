#include "app/RunText.h"

#include <new>

#include "certs/CertFacts.h"

namespace {
std::string StepText(TWriteStep step)
{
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

// The curve size of an EC key from its point (an OCTET STRING holding 04, X and Y): the
// record's keylen counts the point's bytes, which people do not know their keys by.
int EcCurveBits(const TBytes& point)
{
    const std::size_t header = point.size() > 1 && point[1] == 0x81 ? 3 : 2;
    if (point.size() <= header + 1)
        return 0;
    const std::size_t coordinate = (point.size() - header - 1) / 2;
    return coordinate == 66 ? 521 : static_cast<int>(coordinate * 8);
}

std::string KeyTypeText(const TKeyRecord& key)
{
    if (key.algOid == "1.2.840.113549.1.1.1")
        return "RSA " + std::to_string(key.keylen);
    if (key.algOid == "1.2.840.10045.2.1")
        return "EC " + std::to_string(EcCurveBits(key.pubkey));
    // A DSA public value is a little shorter than its prime at times; primes come in whole kilobits.
    if (key.algOid == "1.2.840.10040.4.1")
        return "DSA " + std::to_string((key.pubkey.size() * 8 + 1023) / 1024 * 1024);
    if (key.algOid == "1.2.804.2.1.1.1.1.3.1.1")
        return "ДСТУ 4145 " + std::to_string(key.keylen);
    return "невідомий тип ключа";
}

std::string CertText(const TBytes& cert)
{
    const TCertFacts facts = ReadCertFacts(cert);
    return "«" + facts.commonName + "», дійсний до " + (facts.notAfter.empty() ? "?" : facts.notAfter) + ", " +
           (facts.selfIssued ? "самовиданий" : "виданий ЦС");
}

std::string ReasonText(TCertComparison comparison)
{
    switch (comparison) {
    case TCertComparison::NoCurrent: return "на токені його сертифіката ще немає";
    case TCertComparison::CaIssuedOverSelfIssued: return "виданий ЦС замінює самовиданий";
    case TCertComparison::LaterNotAfter: return "діє довше, ніж сертифікат на токені";
    case TCertComparison::Identical: return "сертифікат у папці такий самий, як на токені";
    case TCertComparison::NotNewer: break;
    }
    return "сертифікат у папці не новіший за сертифікат на токені";
}

std::string SkipText(TSkipReason reason)
{
    return reason == TSkipReason::Size ? "розмір поза межами 151..7999 байт" : "не сертифікат";
}
}

std::string FolderErrorText(TFolderState state, const std::string& folder)
{
    switch (state) {
    case TFolderState::NotGiven: return "Вкажіть папку з сертифікатами";
    case TFolderState::Missing: return "Папку з сертифікатами не знайдено: " + folder;
    case TFolderState::NotAFolder: return "Вказаний шлях не є папкою: " + folder;
    case TFolderState::Unreadable:
    case TFolderState::Listed: break;
    }
    return "Не вдається прочитати папку з сертифікатами: " + folder;
}

std::string HexText(const TBytes& bytes)
{
    if (bytes.empty())
        return "—";
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t b : bytes) {
        text.push_back(digits[b >> 4]);
        text.push_back(digits[b & 0x0F]);
    }
    return text;
}

std::string WrittenLine(const TKeyRecord& update, const TBytes& id)
{
    const TCertFacts facts = ReadCertFacts(update.cert);
    return "«" + update.name + "»: «" + facts.commonName + "», дійсний до " +
           (facts.notAfter.empty() ? "?" : facts.notAfter) + ", CKA_ID " + HexText(id);
}

std::string PlanText(const TPlanInput& plan)
{
    std::string text;
    for (std::size_t k = 0; k < plan.keys.size(); ++k) {
        const TKeyRecord& key = plan.keys[k];
        const TKeyMatch& match = plan.report.keys[k];
        text += "Ключ «" + key.name + "»: " + KeyTypeText(key) + ", CKA_ID " + HexText(plan.tokenIds[k]) + "\r\n";
        text += "  на токені: " + (key.cert.empty() ? std::string("сертифіката немає") : CertText(key.cert)) + "\r\n";
        if (match.chosen >= 0)
            text += "  буде записано " + plan.certNames[static_cast<std::size_t>(match.chosen)] + " (" +
                    CertText(key.params) + "): " + ReasonText(match.comparison) + "\r\n";
        else if (!match.fits)
            text += "  нічого не буде записано: жоден сертифікат у папці не містить цього ключа\r\n";
        else
            text += "  нічого не буде записано: " + ReasonText(match.comparison) + "\r\n";
    }
    std::string unused;
    for (const TSkippedFile& file : plan.skipped)
        unused += "  " + file.fileName + ": " + SkipText(file.reason) + "\r\n";
    for (std::size_t c = 0; c < plan.certNames.size(); ++c)
        if (!plan.report.certFits[c])
            unused += "  " + plan.certNames[c] + ": жоден ключ на токені не має його відкритого ключа\r\n";
    if (!unused.empty())
        text += "Не використано файли:\r\n" + unused;
    return text;
}

std::string WriteErrorText(const std::string& label, const ECertWriteError& error)
{
    return "Помилка запису сертифіката:" + RVToString(error.Rv()) + "\r\nКод: " + RVToHex(error.Rv()) +
           "\r\nКлюч: " + label + "\r\nКрок: " + StepText(error.Step()) + " (" + error.what() + ")";
}

std::string WrittenText(std::size_t count, const TKeptIds& kept)
{
    std::string text = count == 1 ? "Сертифікат успішно записаний"
                                  : "Сертифікати успішно записані (" + std::to_string(count) + "шт)";
    if (kept.readOnly > 0)
        text += "\r\nІдентифікатор ключа залишено без змін, бо токен не дозволяє його змінити: " +
                std::to_string(kept.readOnly) + "шт";
    if (kept.taken > 0)
        text += "\r\nІдентифікатор ключа залишено без змін, бо його вже має інша ключова пара: " +
                std::to_string(kept.taken) + "шт";
    return text;
}

std::string TokenLockText(TTokenLockOutcome outcome)
{
    switch (outcome) {
    case TTokenLockOutcome::Held: break;
    case TTokenLockOutcome::HeldForUser:
        return "Спільний замок токена недоступний, тому токен захищено лише від інших запусків цього користувача";
    case TTokenLockOutcome::Busy:
        return "Токен зайнятий іншим запуском програми\r\nДочекайтеся його завершення і повторіть операцію";
    case TTokenLockOutcome::Unavailable:
        return "Не вдається захистити токен від одночасного запуску програми\r\n"
               "Замок токена недоступний ні для всіх користувачів, ні для цього користувача";
    }
    return {};
}

std::string ErrorReportText(const std::exception& error)
{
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

std::string TokenNotFoundText(const std::string& wanted, const std::vector<TTokenEntry>& entries)
{
    std::string text = "Токен «" + wanted + "» не знайдено.\r\nПідключені токени (мітка, серійний номер):";
    for (const TTokenEntry& entry : entries)
        text += "\r\n«" + entry.label + "», " + entry.serial;
    return text;
}

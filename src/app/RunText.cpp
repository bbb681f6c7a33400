// SPDX-License-Identifier: Apache-2.0
#include "app/RunText.h"

#include <algorithm>
#include <new>
#include <utility>

#include "app/FileErrorText.h"
#include "app/LoginTexts.h"
#include "certs/CertFacts.h"

// Gives the Ukrainian name of each write step for the user's error text. Any value outside the
// enum yields an empty string.
std::string StepText(TWriteStep step)
{
    switch (step) {
    case TWriteStep::FindKeys: return "пошук ключової пари";
    case TWriteStep::CreateCertificate: return "створення нового сертифіката";
    case TWriteStep::SaveOldCertificate: return "збереження копії старого сертифіката";
    case TWriteStep::ChangePrivateKeyId: return "зміна ідентифікатора закритого ключа";
    case TWriteStep::RemoveOldCertificate: return "видалення старого сертифіката";
    case TWriteStep::ChangePublicKeyId: return "зміна ідентифікатора відкритого ключа";
    case TWriteStep::Verify: return "перевірка записаного";
    }
    return {};
}

namespace {
// The curve size of an EC key from its point (an OCTET STRING holding 04, X and Y): the
// record's keylen counts the point's bytes, which people do not know their keys by.
int EcCurveBits(const TBytes& point)
{
    // DER writes a content length of 128 bytes or more with a 0x81 length byte, which makes the
    // OCTET STRING header three bytes instead of two. Example: a 65-byte P-256 point makes a
    // 67-byte value with a 2-byte header.
    const std::size_t header = point.size() > 1 && point[1] == 0x81 ? 3 : 2;
    // A value too short to hold the leading 04 byte and any coordinate reports 0 bits.
    if (point.size() <= header + 1)
        return 0;
    // What remains after the header and the 04 byte splits into two equal coordinates: (67 - 2 -
    // 1) / 2 = 32 bytes, which is 256 bits.
    const std::size_t coordinate = (point.size() - header - 1) / 2;
    // A 521-bit coordinate takes 66 bytes, and 66 × 8 would read 528, so that size is mapped
    // directly. Example: a 136-byte value with a 3-byte header gives (136 - 3 - 1) / 2 = 66,
    // reported as 521.
    return coordinate == 66 ? 521 : static_cast<int>(coordinate * 8);
}

std::string KeyTypeText(const TKeyRecord& key)
{
    // The algorithm is chosen by its OID text. RSA and DSTU 4145 sizes come from the record's
    // keylen; EC and DSA sizes come from the public key bytes. For DSA, a 127-byte value is 1016
    // bits, which rounds up to 1024.
    if (key.algOid == "1.2.840.113549.1.1.1")
        return "RSA " + std::to_string(key.keylen);
    if (key.algOid == "1.2.840.10045.2.1")
        return "EC " + std::to_string(EcCurveBits(key.pubkey));
    // A DSA public value is a little shorter than its prime at times; primes come in whole kilobits.
    if (key.algOid == "1.2.840.10040.4.1")
        return "DSA " + std::to_string((key.pubkey.size() * 8 + 1023) / 1024 * 1024);
    if (key.algOid == "1.2.804.2.1.1.1.1.3.1.1")
        return "ДСТУ 4145 " + std::to_string(key.keylen);
    // Any other OID gets the unknown-type text and no size.
    return "невідомий тип ключа";
}

std::string NotAfterText(const TCertFacts& facts)
{
    // An empty end date is shown as "?".
    return facts.notAfter.empty() ? "?" : facts.notAfter;
}

// "дійсний [з NOTBEFORE ]до NOTAFTER": renewals are issued ahead of their time, so the reader
// learns when one starts to count.
std::string ValidText(const TBytes& cert, const TCertFacts& facts, double now)
{
    // The start date is added only when the certificate has not begun at now. A current or expired
    // certificate shows only its end.
    const std::string from = ValidityAt(cert, now) == TValidity::NotYetValid ? "з " + facts.notBefore + " " : "";
    return "дійсний " + from + "до " + NotAfterText(facts);
}

std::string CertText(const TBytes& cert, double now)
{
    const TCertFacts facts = ReadCertFacts(cert);
    // The subject CN in «», then the validity text, then whether the certificate is self-issued or
    // issued by a CA.
    return "«" + facts.commonName + "», " + ValidText(cert, facts, now) + ", " +
        (facts.selfIssued ? "самовиданий" : "виданий ЦС");
}

std::string NotYetValidText(const TBytes& cert)
{
    return "дійсний з " + ReadCertFacts(cert).notBefore + " — буде записано, коли почне діяти";
}

std::string ExpiredText(const TBytes& cert)
{
    return "термін дії минув " + NotAfterText(ReadCertFacts(cert));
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
    // NotNewer, and values outside the enum, take the text after the switch.
    return "сертифікат у папці не новіший за сертифікат на токені";
}

std::string SkipText(const TSkippedFile& file)
{
    switch (file.reason) {
    case TSkipReason::Extension: return "розширення не .c*, .pem чи .der";
    case TSkipReason::NotAFile: return "не звичайний файл";
    case TSkipReason::Unreadable: return "не вдається прочитати";
    case TSkipReason::Size: return "розмір поза межами 151..7999 байт";
    case TSkipReason::NotACertificate: return "не сертифікат";
    case TSkipReason::Duplicate: break;
    }
    // Duplicate, and any unlisted reason, names the file this one duplicates.
    return "дублікат " + file.original;
}

// Why a folder certificate that is not written was left; empty for one that is, and for one
// that fits no key.
std::string UnusedText(const TRunPlan& plan, const TFileRun& file)
{
    // A negative key index means no key was matched, and the label is then empty.
    const std::string key = file.key >= 0 ? plan.keys[static_cast<std::size_t>(file.key)].key.name : "";
    switch (file.use) {
    case TCertUse::Chosen:
    case TCertUse::NoKey: return {};  // the files that fit no key are told all at once
    case TCertUse::Identical: return "такий самий, як сертифікат ключа «" + key + "» на токені";
    case TCertUse::Expired: return ExpiredText(file.file.der);
    case TCertUse::NotYetValid: return NotYetValidText(file.file.der);
    case TCertUse::NotNewer: return "не новіший за сертифікат ключа «" + key + "» на токені";
    case TCertUse::Outranked: break;
    }
    // Outranked reaches here and names the file chosen for the same key. file.key must therefore
    // index a key whose file is set.
    return "для ключа «" + key + "» обрано новіший " + plan.keys[static_cast<std::size_t>(file.key)].file->fileName;
}

// Every file of the folder that is not written, by name, with its reason; the folder's files
// that are no certificate only withSkipped. The files that fit no key of the token share one
// line: with a folder shared by many tokens they are most of it.
std::string UnusedFilesText(const TRunPlan& plan, bool withSkipped)
{
    // Pairs of file name and reason. They are sorted by name below, so the listing does not follow
    // folder order.
    std::vector<std::pair<std::string, std::string>> unused;
    // Files skipped before matching are listed only when withSkipped is set.
    if (withSkipped)
        for (const TSkippedFile& file : plan.skipped)
            unused.emplace_back(file.fileName, SkipText(file));
    std::vector<std::string> fitNoKey;
    // Files that fit no key are collected apart. Other files join only when UnusedText gives a
    // reason, so the chosen files never appear.
    for (const TFileRun& file : plan.files)
        if (file.use == TCertUse::NoKey)
            fitNoKey.push_back(file.file.fileName);
        else if (std::string why = UnusedText(plan, file); !why.empty())
            unused.emplace_back(file.file.fileName, std::move(why));
    std::sort(unused.begin(), unused.end());
    std::sort(fitNoKey.begin(), fitNoKey.end());
    std::string text;
    for (const auto& [name, why] : unused)
        text += "  " + name + ": " + why + "\r\n";
    // Example: files b.cer and a.cer that fit no key give one line that counts 2 and lists "a.cer,
    // b.cer".
    if (!fitNoKey.empty()) {
        text += "  жоден ключ на токені не має відкритого ключа цих файлів (" + std::to_string(fitNoKey.size()) + "): ";
        for (std::size_t i = 0; i < fitNoKey.size(); ++i)
            text += (i > 0 ? ", " : "") + fitNoKey[i];
        text += "\r\n";
    }
    return text;
}

// What the plan says it does with key.
std::string DecisionText(const TKeyRun& key, double now)
{
    // Write, Expired and NotYetValid read key.file, so a key with one of these decisions must have
    // a matched file.
    switch (key.decision) {
    case TKeyDecision::Write:
        return "буде записано " + key.file->fileName + " (" + CertText(key.file->der, now) +
            "): " + ReasonText(key.comparison);
    case TKeyDecision::Expired: return "нічого не буде записано: " + key.file->fileName + " — " + KeyReasonText(key);
    case TKeyDecision::NotYetValid:
        return "нічого не буде записано зараз: " + key.file->fileName + " " + KeyReasonText(key);
    case TKeyDecision::NoCertificate:
    case TKeyDecision::Identical:
    case TKeyDecision::NotNewer: break;
    }
    // NoCertificate, Identical and NotNewer give only the reason, with no file name.
    return "нічого не буде записано: " + KeyReasonText(key);
}

// One line for a certificate written: the pair's label, the subject CN, its time (from when,
// for one that has not begun) and the identifier the pair now has.
std::string WrittenLine(const TKeyRun& key, double now)
{
    // key.file and key.written must both be set. The identifier shown is the one just written, in
    // hex.
    const TCertFacts facts = ReadCertFacts(key.file->der);
    return "«" + key.key.name + "»: «" + facts.commonName + "», " + ValidText(key.file->der, facts, now) + ", CKA_ID " +
        HexText(key.written->id);
}

// A folder certificate whose time is over, by file name.
std::string NotWrittenLine(const TFileRun& file)
{
    return file.file.fileName + ": не записано, " + ExpiredText(file.file.der);
}

// A renewal the run leaves for its time: "«key»: file " and why.
std::string LeftLine(const TKeyRun& key)
{
    const std::string head = "«" + key.key.name + "»: " + key.file->fileName;
    // An expired key shows its end date. Any other decision is worded as not yet valid.
    return key.decision == TKeyDecision::Expired ? head + " — " + ExpiredText(key.file->der)
                                                 : head + " " + NotYetValidText(key.file->der);
}

// Why pairs kept their identifier, a line for each reason with the count.
std::string KeptIdsText(const TKeptIds& kept)
{
    // Empty when no pair kept its identifier. Each nonzero count adds a line that starts with CR
    // LF, so the text can follow the success sentence directly.
    std::string text;
    if (kept.readOnly > 0)
        text += "\r\nІдентифікатор ключа залишено без змін, бо токен не дозволяє його змінити: " +
            std::to_string(kept.readOnly) + "шт";
    if (kept.taken > 0)
        text += "\r\nІдентифікатор ключа залишено без змін, бо його вже має інша ключова пара: " +
            std::to_string(kept.taken) + "шт";
    return text;
}

// text, and on lines of their own the renewals held back.
std::string WithPending(std::string text, const TRunPlan& plan)
{
    // Nothing is added when no renewal is held back.
    if (const std::string pending = PendingText(plan); !pending.empty())
        text += "\r\n" + pending;
    return text;
}
}  // namespace

std::string KeyReasonText(const TKeyRun& key)
{
    switch (key.decision) {
    case TKeyDecision::NoCertificate: return "жоден сертифікат у папці не містить цього ключа";
    case TKeyDecision::Expired: return ExpiredText(key.file->der);
    case TKeyDecision::NotYetValid: return NotYetValidText(key.file->der);
    case TKeyDecision::Write:
    case TKeyDecision::Identical:
    case TKeyDecision::NotNewer: break;
    }
    // Write, Identical, NotNewer and unlisted values are explained by how the folder certificate
    // compared with the token's.
    return ReasonText(key.comparison);
}

std::string KeptIdText(TIdOutcome ids)
{
    switch (ids) {
    case TIdOutcome::Aligned: break;
    case TIdOutcome::KeptReadOnly: return "токен не дозволяє змінити ідентифікатор ключа";
    case TIdOutcome::KeptTaken: return "цей ідентифікатор уже має інша ключова пара";
    }
    // Aligned lands here. TRunLog::Written treats an aligned pair as keeping its identifier only
    // when the certificate has no subject key identifier.
    return "сертифікат не має ідентифікатора ключа суб'єкта";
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
    // Unreadable and Listed both fall through to the cannot-read text.
    return "Не вдається прочитати папку з сертифікатами: " + folder;
}

std::string HexText(const TBytes& bytes)
{
    // An empty identifier shows as a dash rather than as nothing.
    return bytes.empty() ? "—" : HexDigits(bytes);
}

std::string PlanText(const TRunPlan& plan, double now, const std::string& tokenUri, bool withSkipped,
                     const std::string& module)
{
    // A token line comes first, then a module line only when a module is named. Each key gets
    // three lines: type and identifier, the certificate on the token, and the plan's decision.
    // Unused files follow under their own heading when there are any.
    std::string text = "Токен: " + tokenUri + "\r\n";
    if (!module.empty())
        text += "Модуль: " + module + "\r\n";
    for (const TKeyRun& key : plan.keys) {
        text += "Ключ «" + key.key.name + "»: " + KeyTypeText(key.key) + ", CKA_ID " + HexText(key.tokenId) + "\r\n";
        text +=
            "  на токені: " + (key.key.cert.empty() ? std::string("сертифіката немає") : CertText(key.key.cert, now)) +
            "\r\n";
        text += "  " + DecisionText(key, now) + "\r\n";
    }
    if (const std::string unused = UnusedFilesText(plan, withSkipped); !unused.empty())
        text += "Не використано файли:\r\n" + unused;
    return text;
}

std::string NotWrittenText(const std::vector<TFileRun>& files)
{
    std::string text;
    // Only expired folder files are listed, one per line, with no CR LF at the end.
    for (const TFileRun& file : files)
        if (file.use == TCertUse::Expired)
            text += (text.empty() ? "" : "\r\n") + NotWrittenLine(file);
    return text;
}

std::string PendingText(const TRunPlan& plan)
{
    std::string text;
    // Lists only keys whose renewal is not yet valid; empty when there are none.
    for (const TKeyRun& key : plan.keys)
        if (key.decision == TKeyDecision::NotYetValid)
            text += (text.empty() ? "" : "\r\n") + LeftLine(key);
    return text;
}

std::string NothingNewText(const TRunPlan& plan)
{
    return WithPending("Не знайдено оновлених сертифікатів", plan);
}

std::string NoneValidNowText(const TRunPlan& plan)
{
    std::vector<const TFileRun*> expired;
    // A file used in any way other than expired, fitting no key or not yet valid means some
    // certificate fits now, so no text is given.
    for (const TFileRun& file : plan.files) {
        if (file.use == TCertUse::Expired)
            expired.push_back(&file);
        else if (file.use != TCertUse::NoKey && file.use != TCertUse::NotYetValid)
            return {};
    }
    // If every file fits no key or is not yet valid, nothing expired remains to show, so the text
    // is empty too.
    if (expired.empty())
        return {};
    std::string text = "Жоден відповідний сертифікат зараз не діє\r\n" + NotWrittenLine(*expired.front());
    // Only the first expired file is named. With three expired files, the other two show as "… та
    // ще 2".
    if (expired.size() > 1)
        text += " … та ще " + std::to_string(expired.size() - 1);
    return WithPending(text, plan);
}

std::string WriteErrorText(const std::string& label, const ECertWriteError& error)
{
    // A refused backup of the old certificate gets its own sentence, without code or step lines.
    // Every other step shows the code's name, the hex code, the label, the step and the error's
    // own text.
    std::string text = error.Step() == TWriteStep::SaveOldCertificate
        ? "Помилка запису сертифіката: старий сертифікат не видалено з токена, бо не вдалося зберегти його копію\r\n" +
            std::string(error.what()) + "\r\nКлюч: " + label
        : "Помилка запису сертифіката:" + RVToString(error.Rv()) + "\r\nКод: " + RVToHex(error.Rv()) +
            "\r\nКлюч: " + label + "\r\nКрок: " + StepText(error.Step()) + " (" + error.what() + ")";
    // Each refused undo adds a line. One with a kept copy names the copy's file and says the next
    // run will put it back. One without a copy names the step that could not be undone.
    for (const TUndoRefusal& refusal : error.UndoRefusals())
        if (!refusal.keptName.empty())
            text += "\r\nСтарий сертифікат не вдалося повернути на токен (" + refusal.what +
                "). Його копію збережено у файлі " + refusal.keptName +
                "; наступний запуск програми поверне його на токен, якщо не запише замість нього новий.";
        else
            text += "\r\nНе вдалося скасувати крок «" + StepText(refusal.step) + "» (" + refusal.what + ")";
    return text;
}

std::string PutBackText(const std::vector<TLostCertificate>& putBack)
{
    // Adds one line per certificate put back, with its label and the name of its copy.
    std::string text = "Повернуто на токен сертифікати, які не вдалося повернути після невдалого запису:";
    for (const TLostCertificate& lost : putBack)
        text += "\r\n«" + lost.certificate.label + "», копія: " + lost.name;
    return text;
}

std::string LeftAloneText(const std::vector<std::string>& leftAlone)
{
    std::string text;
    // Paragraphs are joined with a single CR LF and none at the end; an empty list gives an empty
    // text.
    for (const std::string& paragraph : leftAlone)
        text += (text.empty() ? "" : "\r\n") + paragraph;
    return text;
}

std::string StateFolderProblemText(const std::string& problem)
{
    return "Папку для копій сертифікатів не використано: " + problem +
        ".\r\nСертифікати, які довелося б видалити з токена, не буде замінено, а збережені раніше копії не буде "
        "повернуто на токен.";
}

std::string WrittenText(std::size_t count, const TKeptIds& kept)
{
    // One certificate gives the singular sentence, any other count the plural with the number, and
    // the kept-identifier lines follow.
    return (count == 1 ? "Сертифікат успішно записаний"
                       : "Сертифікати успішно записані (" + std::to_string(count) + "шт)") +
        KeptIdsText(kept);
}

std::string WrittenText(const TRunPlan& plan)
{
    TKeptIds kept;
    // Only written pairs are counted. Each comparison adds 1 when the pair kept its identifier for
    // that reason.
    for (const TKeyRun& key : plan.keys)
        if (key.written) {
            kept.readOnly += key.written->ids == TIdOutcome::KeptReadOnly;
            kept.taken += key.written->ids == TIdOutcome::KeptTaken;
        }
    const std::size_t written = WrittenCount(plan), meant = RenewalsMeant(plan);
    // When every meant renewal was written, the plain success text is given. Otherwise a partial
    // count is followed by one line for each key held back as expired or not yet valid.
    if (written == meant)
        return WrittenText(written, kept);
    std::string text = WrittenOfText(static_cast<int>(written), static_cast<int>(meant)) + KeptIdsText(kept);
    for (const TKeyRun& key : plan.keys)
        if (key.decision == TKeyDecision::Expired || key.decision == TKeyDecision::NotYetValid)
            text += "\r\n" + LeftLine(key);
    return text;
}

std::string WrittenDetails(const TRunPlan& plan)
{
    std::string details;
    // One line per written pair comes first, then the expired folder files, joined by CR LF.
    for (const TKeyRun& key : plan.keys)
        if (key.written)
            details += (details.empty() ? "" : "\r\n") + WrittenLine(key, plan.now);
    if (const std::string notWritten = NotWrittenText(plan.files); !notWritten.empty())
        details += "\r\n" + notWritten;
    return details;
}

std::string WrittenBeforeText(const TRunPlan& plan)
{
    const std::size_t written = WrittenCount(plan);
    // With nothing written there is nothing to report, so the text is empty.
    if (written == 0)
        return {};
    return WrittenOfText(static_cast<int>(written), static_cast<int>(RenewalsMeant(plan))) + "\r\n" +
        WrittenDetails(plan);
}

std::string TokenLockText(TTokenLockOutcome outcome)
{
    switch (outcome) {
    // Held needs no message and reaches the empty return after the switch.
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
    // Non-token errors go through ErrorText here, not through what() alone.
    if (tokenError == nullptr)
        return ErrorText(error);
    if (tokenError->Rv() == CKR_TOKEN_NOT_PRESENT)
        return std::string("Токен від'єднано\r\n") + error.what();
    // A write-protected token refuses the read-write session a run opens before it reads.
    if (tokenError->Rv() == CKR_TOKEN_WRITE_PROTECTED)
        return RefusalSentence(CKR_TOKEN_WRITE_PROTECTED) + std::string("\r\n") + error.what();
    if (tokenError->Rv() == CKR_FUNCTION_NOT_SUPPORTED)
        return std::string("Бібліотека PKCS#11 не підтримує потрібної функції\r\n") + error.what();
    return std::string("Помилка звернення до токена\r\n") + error.what();
}

std::string TokenNotFoundText(const std::string& wanted, const std::vector<TTokenEntry>& entries)
{
    std::string text = "Токен «" + wanted + "» не знайдено.\r\nПідключені токени (мітка, серійний номер):";
    // The module is added only for entries that name one.
    for (const TTokenEntry& entry : entries)
        text += "\r\n«" + entry.label + "», " + entry.serial + (entry.module.empty() ? "" : ", модуль " + entry.module);
    return text;
}

std::string TokenNameText(const TTokenName& token)
{
    // The wording depends on which of label and serial number are present.
    if (token.label.empty())
        return token.serial.empty() ? "Токен без мітки і серійного номера"
                                    : "Токен із серійним номером " + token.serial;
    return token.serial.empty() ? "Токен «" + token.label + "»"
                                : "Токен «" + token.label + "» (серійний номер " + token.serial + ")";
}

std::string TokenAmbiguousText(const std::string& wanted, const std::vector<TTokenEntry>& matching)
{
    // One token seen through several modules has one label and serial number: only the
    // module's attributes tell its entries apart.
    if (std::any_of(matching.begin(), matching.end(),
                    [&](const TTokenEntry& entry) { return entry.module != matching.front().module; })) {
        // When the entries differ by module, each one gets a URI built for it, with its module,
        // for the user to copy into /t.
        std::string text = "Токен «" + wanted +
            "» не визначено однозначно: його видно через кілька модулів PKCS#11.\r\nВкажіть для /t URI токена з "
            "атрибутом library-description або library-manufacturer потрібного модуля, наприклад:";
        for (const TTokenEntry& entry : matching)
            text += "\r\n" + TokenUriOf(entry) + " — модуль " + entry.module;
        return text;
    }
    // When all entries share a module, the advice depends on whether the user gave a URI or a
    // label or serial, and the list shows the slot to tell matching tokens apart. An empty list
    // also lands here, since any_of never calls the lambda.
    std::string text = "Токен «" + wanted + "» не визначено однозначно: " +
        (IsTokenUri(wanted) ? "цей URI підходить до кількох підключених токенів.\r\nДодайте до URI "
                              "атрибут, що відрізняє потрібний токен.\r\n"
                            : "таку мітку або серійний номер мають кілька підключених токенів.\r\n"
                              "Вкажіть мітку чи серійний номер, що є лише в одного з них.\r\n") +
        "Відповідні токени (мітка, серійний номер, слот):";
    for (const TTokenEntry& entry : matching)
        text += "\r\n«" + entry.label + "», " + entry.serial + ", " + entry.slot;
    return text;
}

std::string TokenUriFaultText(const std::string& wanted, const TTokenUri& uri)
{
    // The URI holds a PIN: none of it is repeated.
    if (uri.fault == TUriFault::PinValue)
        return "PKCS#11 URI для /t містить ПІН-код (pin-value), тому його не взято і не показано. Токен "
               "називайте без ПІН-коду, а ПІН-код введіть, коли програма його запитає.";
    // The faulty attribute is quoted as part. The text the user gave appears only for faults other
    // than a PIN value.
    const std::string head = "PKCS#11 URI «" + wanted + "» ";
    const std::string part = "«" + uri.part + "»";
    const std::string tokenAttributes =
        "\r\nДля вибору токена підходять атрибути token, serial, manufacturer, model, slot-description, slot-id, "
        "library-description, library-manufacturer.";
    // None gives an empty text; PinValue was handled above.
    switch (uri.fault) {
    case TUriFault::None:
    case TUriFault::PinValue: break;
    case TUriFault::BadEncoding:
        return head + "хибний: у " + part +
            " є символ, якого URI не може містити, або «%» без двох шістнадцяткових цифр.";
    case TUriFault::NoValue: return head + "хибний: у " + part + " немає «=».";
    case TUriFault::Repeated: return head + "хибний: атрибут " + part + " задано вдруге.";
    case TUriFault::ObjectLevel:
        return head + "не підходить для /t: " + part + " називає об'єкт на токені, а програма оновлює весь токен." +
            tokenAttributes;
    case TUriFault::NotCompared:
        return head + "не підходить для /t: " + part + " не вдається порівняти з токеном." + tokenAttributes;
    }
    return {};
}

TTokenQuestion TokenQuestion(std::size_t count)
{
    const std::string last = std::to_string(count);
    // The prompt and the retry hint share the upper bound: a count of 3 gives "1–3" in both.
    return {"Виберіть токен (1–" + last + ", Enter — перший): ",
            "Немає токена з таким номером. Введіть число від 1 до " + last + " або натисніть Enter."};
}

const char* const TokenChoiceCancelledText = "Токен не вибрано: введення завершилося.";

std::string RepeatedSwitchText(const std::string& name)
{
    return "Параметр " + name + " задано кілька разів, діє останній.";
}

std::string UnknownParameterText(const std::string& param)
{
    return "Невідомий параметр проігноровано: " + param;
}

std::string ModuleStartRefusedText(CK_RV rv)
{
    return "Модуль PKCS#11 не вдалося запустити: " + RVToString(rv) + "\r\nКод: " + RVToHex(rv);
}

// For Written, the wording depends on planOnly: a plan-only sweep says how many certificates would
// be written.
std::string SweepLineText(const TSweptToken& run, bool planOnly)
{
    std::string outcome;
    switch (run.outcome) {
    case TOutcome::Written:
        outcome =
            (planOnly ? "буде записано сертифікатів: " : "записано сертифікатів: ") + std::to_string(run.certificates);
        break;
    case TOutcome::NothingNew: outcome = "нових сертифікатів немає"; break;
    case TOutcome::NoMatch: outcome = "відповідних сертифікатів не знайдено"; break;
    case TOutcome::Stopped:
        outcome = "роботу зупинено (записано сертифікатів: " + std::to_string(run.certificates) + ")";
        break;
    // Any other outcome is shown as failed, with run.cancelled telling a cancellation from an
    // error.
    default: outcome = run.cancelled ? "скасовано" : "не виконано через помилку"; break;
    }
    return run.tokenName + " — " + outcome;
}

std::string EveryTokenText(std::size_t count)
{
    return "усі токени (" + std::to_string(count) + ")";
}

std::string SweepNotRunText(const std::string& tokenName)
{
    return tokenName + " — не виконано: роботу зупинено";
}

// A heading, then each line after a CR LF.
std::string SweepSummaryText(const std::vector<std::string>& lines)
{
    std::string text = "Підсумок за токенами:";
    for (const std::string& line : lines)
        text += "\r\n" + line;
    return text;
}

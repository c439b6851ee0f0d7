/*
 * Decides what a released key means as the answer to a pulse, comparing codes with letter case
 * folded, and builds the texts START shows when the preferred keys cannot give both answers.
 * keysRefusal chains the two checks, the key that names nothing first and the shared key second,
 * and keyLine puts both keys on one line.
 */
#include "run/response_keys.h"

#include "format/key_names.h"

namespace korvanel {
namespace {

// Lower case for the letters of ASCII and Latin-1; other codes stand as they are.
int foldCase(int code) {
    const bool asciiUpper = code >= 'A' && code <= 'Z';
    // Latin-1 capitals lie 32 below their small letters, as in ASCII ('Y' 89 folds to 'y' 121);
    // 0xD7, the multiplication sign, is not a letter and is left alone.
    const bool latinUpper = code >= 0xC0 && code <= 0xDE && code != 0xD7;
    return asciiUpper || latinUpper ? code + 32 : code;
}

}  // namespace

bool sameResponseKey(int a, int b) {
    return foldCase(a) == foldCase(b);
}

KeyMeaning classifyKey(int keyCode, const ResponseKeys& keys) {
    if (keyCode <= 0) return KeyMeaning::ignored;
    if (keys.successall && keys.failall) return KeyMeaning::ignored;
    const bool isSuccessKey = sameResponseKey(keyCode, keys.successkey);
    const bool isFailKey = sameResponseKey(keyCode, keys.failkey);

    KeyMeaning meaning = KeyMeaning::ignored;
    // Each of these steps overwrites the one before, so the last that applies wins. When both keys
    // fold to one code and only successall is set, the first step gives success and the second
    // turns it into failure. When only failall is set, the third step turns it back to success.
    if (isSuccessKey || (keys.successall && !isFailKey)) meaning = KeyMeaning::success;
    if (isFailKey || (keys.failall && !isSuccessKey)) meaning = KeyMeaning::failure;
    if (isSuccessKey && isFailKey && keys.failall) meaning = KeyMeaning::success;
    return meaning;
}

bool answersShareAKey(const ResponseKeys& keys) {
    // With an all-keys flag on either side, a shared code is not refused by this check.
    return !keys.successall && !keys.failall && sameResponseKey(keys.successkey, keys.failkey);
}

std::string sharedKeyMessage(const ResponseKeys& keys) {
    std::string message = "The success key and the failure key are the same key (";
    message += keyName(keys.successkey);
    message +=
        "), so every press would be recorded as \"no MEP\".\n\nNo run starts until "
        "they differ: choose two different keys in Prefs.";
    return message;
}

namespace {

bool successNamesNoKey(const ResponseKeys& keys) {
    return !keys.successall && !namesAKey(keys.successkey);
}

bool failureNamesNoKey(const ResponseKeys& keys) {
    return !keys.failall && !namesAKey(keys.failkey);
}

std::string noKeyLine(const char* answer, const char* recorded, int code) {
    std::string line = "The ";
    line += answer;
    line += " key in the preferences (code ";
    line += std::to_string(code);
    line += ") is no key that can be pressed, so no answer could ever be recorded as \"";
    line += recorded;
    line += "\".\n";
    return line;
}

}  // namespace

bool answerKeyNamesNoKey(const ResponseKeys& keys) {
    return successNamesNoKey(keys) || failureNamesNoKey(keys);
}

std::string noKeyMessage(const ResponseKeys& keys) {
    std::string message;
    if (successNamesNoKey(keys)) message += noKeyLine("success", "MEP", keys.successkey);
    if (failureNamesNoKey(keys)) message += noKeyLine("failure", "no MEP", keys.failkey);
    message += "\nNo run starts until both answers have a key: choose them in Prefs.";
    return message;
}

std::optional<std::string> keysRefusal(const ResponseKeys& keys) {
    // A key that names nothing is reported before a shared key, so when both faults are present
    // only the no-key message is shown.
    if (answerKeyNamesNoKey(keys)) return noKeyMessage(keys);
    if (answersShareAKey(keys)) return sharedKeyMessage(keys);
    return std::nullopt;
}

std::string keyLine(const ResponseKeys& keys) {
    const std::string success = keys.successall ? "ANY" : keyName(keys.successkey);
    const std::string failure = keys.failall ? "ANY" : keyName(keys.failkey);
    return "Success = " + success + "     Failure = " + failure;
}

}  // namespace korvanel

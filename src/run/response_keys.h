#pragma once

#include <optional>
#include <string>

namespace korvanel {

// Which keys answer a pulse. Codes are character codes (121 for y, 13 for Return).
struct ResponseKeys {
    int successkey = 49;      // "1"
    int failkey = 48;         // "0"
    bool successall = false;  // every key but the failure key means success
    bool failall = false;     // every key but the success key means failure
};

enum class KeyMeaning { ignored, success, failure };

// Whether two key codes stand for the same response key: letters are the same key in either
// case (y and Y).
bool sameResponseKey(int a, int b);

// What a released key means. `keyCode` is the key's code (keyCodeOf), 0 for a modifier alone,
// which never means anything. Letters compare without regard to case (sameResponseKey), so
// Caps Lock does not swallow the answers. When both all-keys flags
// are set nothing counts; when the two keys are the same, the failure test, made last, wins
// unless only failall is set.
KeyMeaning classifyKey(int keyCode, const ResponseKeys& keys);

// Whether success and failure share one key with neither all-keys flag set (121 and 121, or 89
// and 121 since case is ignored): every press of it would be a failure, so no run may start.
bool answersShareAKey(const ResponseKeys& keys);

// What START says when the answers share a key.
std::string sharedKeyMessage(const ResponseKeys& keys);

// Whether an answer could never be given because its key, read from PREFS, is a code no key
// sends (0, negative, beyond Unicode, a noncharacter; see namesAKey). A side whose "all other
// keys" flag is set answers with every other key, so its own code does not matter.
bool answerKeyNamesNoKey(const ResponseKeys& keys);

// What START says when an answer key names no key: which answer, its code, and Prefs.
std::string noKeyMessage(const ResponseKeys& keys);

// Why START may not begin a run with these keys (the answers share a key, or one names no
// key), as START tells the operator; nothing when a run may start.
std::optional<std::string> keysRefusal(const ResponseKeys& keys);

// "Success = " + name + "     Failure = " + name, with "ANY" for a side whose all-keys flag is
// set.
std::string keyLine(const ResponseKeys& keys);

}  // namespace korvanel

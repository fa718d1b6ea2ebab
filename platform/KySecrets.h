// Protected secrets of the settings store (user names and passwords written with the secret flag).
//
// A secret goes to the desktop's Secret Service when one answers on the session bus; otherwise it
// is encrypted with AES-256-GCM under a random per-user key kept in the mode-0600 file
// "secrets.key" in the settings folder. Either way the stored text keeps the frame of the stored
// value scrambler, "tE8" + base64 + "y", so readers of the format still recognise it:
//
//   AES:            "tE8" + base64(0x01, 12-byte nonce, ciphertext of the UTF-16LE text, 16-byte tag) + "y"
//   Secret Service: "tE8" + base64(0x02, 16-byte item id) + "y"   (the item holds the text as UTF-8)
//
// The version byte is authenticated with the ciphertext. Texts in the frame that are not of these
// forms (plain values, values of the older scrambler) are left to the caller.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class KySecretsError : public std::runtime_error {
public:
    explicit KySecretsError(const std::string& what) : std::runtime_error(what) {}
};

namespace KySecrets {

constexpr unsigned char VersionAesGcm = 0x01;
constexpr unsigned char VersionSecretService = 0x02;
constexpr size_t KeyBytes = 32;
constexpr size_t NonceBytes = 12;
constexpr size_t TagBytes = 16;
constexpr size_t ItemIdBytes = 16;

enum class Reveal {
    NotOurs,    // not framed, or framed but not a form written here: the caller decides
    Revealed,   // clear holds the text
    Failed,     // one of ours that cannot be read (wrong or missing key, tampering, item gone)
};

// The stored form of clear. Throws KySecretsError when the secret cannot be protected at all
// (no usable key file), so that nothing is stored in its place.
std::u16string protect(std::u16string_view clear);
// clear is emptied unless the result is Revealed.
Reveal reveal(std::u16string_view stored, std::u16string& clear);

// The Secret Service item id (32 lower-case hex digits) a stored value points to; empty for any
// other text (plain, the AES form, the older scrambler).
std::string itemId(std::u16string_view stored);
// Deletes the Secret Service item a stored value points to, so that deleting the value leaves no
// secret behind. True when there is nothing to delete (not an item reference) or the item is gone;
// false when it may still exist (no service answers, the service refused).
bool forget(std::u16string_view stored);
// Replaces the deletion of an item by id (tests record it; null: the Secret Service). Any thread.
void setItemForgetter(std::function<bool(const std::string& id)> forgetter);

// The AES form alone, with the per-user key (created on first use); throws KySecretsError.
std::u16string protectWithKey(std::u16string_view clear);

// The key file of the current settings folder.
std::string keyFile();

// Whether a Secret Service answers on the session bus now (false when it is not allowed).
bool secretServiceAnswers();
// Process-wide switch, on by default; off keeps every secret in the AES form (tests, set-up).
void setSecretServiceAllowed(bool on);

// The frame: "tE8" + base64 + "y". frameBytes gives false for texts that are not framed base64.
std::u16string frame(const std::vector<unsigned char>& bytes);
bool frameBytes(std::u16string_view stored, std::vector<unsigned char>& bytes);

}  // namespace KySecrets

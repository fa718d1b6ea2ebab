// Protected secrets: the Secret Service through libsecret when one answers, else AES-256-GCM
// (OpenSSL) under a per-user key file.
#include "KySecrets.h"

#include <libsecret/secret.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "KyCrypto.h"
#include "KyDynLib.h"
#include "KyFileOps.h"
#include "KySettingsStore.h"
#include "KyWide.h"

namespace KySecrets {

namespace {

// Atomic because it may be switched on one thread while another protects or reveals.
std::atomic<bool> serviceAllowed{true};

const char* const KeyFileName = "secrets.key";
const char* const ServiceName = "org.freedesktop.secrets";
const char* const ItemLabel = "Quillmark stored secret";
// The limit of one call on the bus. busNameAvailable makes up to two calls, so a bus that does not
// reply can hold a caller for about 4 seconds.
constexpr int BusTimeoutMs = 2000;
// The bytes a sealed secret has beyond its text: the version byte, the nonce and the tag. An empty
// secret seals to exactly this length.
constexpr size_t SealedOverhead = 1 + NonceBytes + TagBytes;

const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives -1 for "=" as well, so that the decoder decides where padding may stand.
int base64Value(char16_t c)
{
    if (c >= u'A' && c <= u'Z') return c - u'A';
    if (c >= u'a' && c <= u'z') return c - u'a' + 26;
    if (c >= u'0' && c <= u'9') return c - u'0' + 52;
    if (c == u'+') return 62;
    if (c == u'/') return 63;
    return -1;
}

// Strict: the length is a multiple of 4 and "=" only pads the end.
bool base64Decode(std::u16string_view text, std::vector<unsigned char>& out)
{
    out.clear();
    if (text.empty() || text.size() % 4 != 0) return false;
    size_t padding = 0;
    // Looking at the last two characters is enough: an "=" elsewhere is refused in the loop. The
    // length check above makes both reads valid.
    if (text.back() == u'=') padding = text[text.size() - 2] == u'=' ? 2 : 1;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        uint32_t group = 0;
        const bool last = i + 4 == text.size();
        for (size_t k = 0; k < 4; ++k) {
            int v = base64Value(text[i + k]);
            if (v < 0) {
                // Padding passes only in its counted places of the last group and then adds zero
                // bits. "Q===" is refused, because its second character would have to be padding
                // while two at most are counted.
                if (!(last && text[i + k] == u'=' && k >= 4 - padding)) return false;
                v = 0;
            }
            group = group << 6 | static_cast<uint32_t>(v);
        }
        // "QUI=" gives the group 0x414200 with one padding character: 0x41 and 0x42 are kept and
        // the third byte is dropped.
        out.push_back(static_cast<unsigned char>(group >> 16));
        if (!last || padding < 2) out.push_back(static_cast<unsigned char>(group >> 8));
        if (!last || padding < 1) out.push_back(static_cast<unsigned char>(group));
    }
    return true;
}

// Closes the descriptor on every exit, the exceptions thrown while the key file is checked
// included.
struct FdCloser {
    int fd;
    ~FdCloser()
    {
        if (fd >= 0) ::close(fd);
    }
};

struct Key {
    unsigned char bytes[KeyBytes];
    // Wipes the key when it goes out of scope, by exception too. A plain memset here could be
    // optimized away as a write nobody reads.
    ~Key() { explicit_bzero(bytes, sizeof bytes); }
};

// The cryptographic library, or an error saying why it cannot be used.
const KyCrypto& crypto()
{
    const KyCrypto* api = kyCrypto();
    if (!api) throw KySecretsError("the cryptographic library cannot be loaded: " + kyCryptoError());
    return *api;
}

// Takes the error number as an argument because clean-up calls between the failure and the report
// may change errno.
[[noreturn]] void fail(const std::string& what, int error)
{
    throw KySecretsError(what + ": " + std::strerror(error));
}

// False when there is no key file. A key file that is a link, not a regular file, not ours or open
// to other users is refused: a key anyone else could read or swap protects nothing.
bool readKey(const std::string& path, Key& key)
{
    // O_NONBLOCK: a planted FIFO must not hang the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // Only a missing file counts as no key. Any other failure throws, so that loadKey does not
        // try to make a new key over one that exists but cannot be read.
        if (errno == ENOENT) return false;
        // With O_NOFOLLOW, open reports a link at the end of the path as ELOOP.
        if (errno == ELOOP) throw KySecretsError("the secrets key " + path + " is a symbolic link");
        fail("cannot open the secrets key " + path, errno);
    }
    FdCloser closer{fd};
    struct stat st {};
    // The checks use the open descriptor, not the path, so they apply to the very file that is
    // read, even if the name is given to another file meanwhile.
    if (::fstat(fd, &st) != 0) fail("cannot read the secrets key " + path, errno);
    if (!S_ISREG(st.st_mode)) throw KySecretsError("the secrets key " + path + " is not a regular file");
    if (st.st_uid != ::geteuid()) throw KySecretsError("the secrets key " + path + " belongs to another user");
    // Any right for group or others is enough to refuse: 0640 leaves 040 and fails, while 0600 and
    // 0400 leave 0.
    if (st.st_mode & 077) throw KySecretsError("the secrets key " + path + " is open to other users");
    // The size must be exact; a longer file is not cut down to a key.
    if (st.st_size != static_cast<off_t>(KeyBytes) || !KyFileOps::readAll(fd, key.bytes, KeyBytes))
        throw KySecretsError("the secrets key " + path + " is damaged");
    return true;
}

// Writes a new key to a private temporary file and links it to the key path: the link is
// exclusive and never follows what is at the path, and a reader never sees a half-written key.
// When another process got there first, its key is used.
void createKey(const std::string& path, Key& key)
{
    const std::string folder = path.substr(0, path.rfind('/'));
    // The folder may not exist yet on the first use.
    if (!KyFileOps::createPrivateFolders(folder)) fail("cannot create the settings folder " + folder, errno);
    // The temporary file lies in the same folder because a hard link cannot cross file systems.
    std::string temp = folder + "/.secrets.key.XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) fail("cannot create the secrets key in " + folder, errno);
    // A failure of the random generator need not set errno; the 0 lets the report below use EIO
    // instead of some older error.
    errno = 0;
    // The order matters: the access mode is set before any key byte is written, and the data is on
    // disk before the name is linked, so a crash cannot leave the final name on an empty file.
    bool written = ::fchmod(fd, 0600) == 0 && crypto().randomBytes(key.bytes, static_cast<int>(KeyBytes)) == 1
                   && KyFileOps::writeAll(fd, key.bytes, KeyBytes) && ::fsync(fd) == 0;
    int error = errno;
    // Closing can report a late write error. It counts only when all went well before, so the
    // first error is the one reported.
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        ::unlink(temp.c_str());
        fail("cannot write the secrets key " + path, error ? error : EIO);
    }
    const int linked = ::link(temp.c_str(), path.c_str());
    // Saved at once, since the unlink below may change errno.
    error = errno;
    ::unlink(temp.c_str());
    if (linked != 0) {
        // EEXIST means that a key appeared after loadKey looked. It must win, since the other
        // process may already have sealed secrets with it; readKey puts it over the random bytes
        // made here and applies its usual checks.
        if (error != EEXIST) fail("cannot create the secrets key " + path, error);
        if (!readKey(path, key)) throw KySecretsError("the secrets key " + path + " vanished");
        return;
    }
    // Syncing the folder makes the new name itself last through a crash. It is an extra: the key
    // is already in place, so a failure here is ignored.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// False when there is no key and create is off.
bool loadKey(Key& key, bool create)
{
    const std::string path = keyFile();
    if (readKey(path, key)) return true;
    if (!create) return false;
    createKey(path, key);
    return true;
}

// Runs only for a context that is not null, and such a context came from the bound library.
struct CipherFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { crypto().cipherFree(ctx); }
};
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, CipherFree>;

// Gives version byte, nonce, encrypted text and tag in one buffer. Each call draws a new random
// nonce, so sealing the same text twice gives different bytes; a nonce used again under the same
// key would break GCM.
std::vector<unsigned char> seal(const Key& key, std::u16string_view clear)
{
    // The cipher takes lengths as int and the text doubles in bytes, so the limit is set on half
    // of INT_MAX with some room left.
    if (clear.size() > static_cast<size_t>(INT_MAX / 2 - 64)) throw KySecretsError("the secret is too long");
    std::vector<unsigned char> plain(clear.size() * 2);
    for (size_t i = 0; i < clear.size(); ++i) {
        // The low byte goes first on every machine, so the stored form does not depend on byte
        // order: U+20AC becomes AC 20.
        plain[2 * i] = static_cast<unsigned char>(clear[i] & 0xFF);
        plain[2 * i + 1] = static_cast<unsigned char>(clear[i] >> 8);
    }
    std::vector<unsigned char> out(SealedOverhead + plain.size());
    out[0] = VersionAesGcm;
    unsigned char* nonce = out.data() + 1;
    // GCM adds no padding, so the body has the length of the plain text and the tag begins right
    // after it.
    unsigned char* body = nonce + NonceBytes;
    unsigned char* tag = body + plain.size();
    const KyCrypto& c = crypto();
    Cipher ctx(c.cipherNew());
    int len = 0, tail = 0;
    // The order is fixed by OpenSSL: the cipher first, then the nonce length, then key and nonce
    // together. The tag can be read only after the final call. The chain stops at the first step
    // that fails.
    const bool ok = ctx && c.randomBytes(nonce, static_cast<int>(NonceBytes)) == 1
                    && c.encryptInit(ctx.get(), c.aes256Gcm(), nullptr, nullptr, nullptr) == 1
                    && c.cipherControl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(NonceBytes), nullptr) == 1
                    && c.encryptInit(ctx.get(), nullptr, nullptr, key.bytes, nonce) == 1
                    && c.encryptUpdate(ctx.get(), nullptr, &len, out.data(), 1) == 1   // the version byte
                    && c.encryptUpdate(ctx.get(), body, &len, plain.data(), static_cast<int>(plain.size())) == 1
                    && c.encryptFinal(ctx.get(), body + len, &tail) == 1
                    && c.cipherControl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(TagBytes), tag) == 1;
    // An empty secret has no buffer to wipe.
    if (!plain.empty()) explicit_bzero(plain.data(), plain.size());
    // Thrown only after the wipe, so the clear bytes do not stay in freed memory on failure
    // either.
    if (!ok) throw KySecretsError("the secret cannot be encrypted");
    return out;
}

// False on any fault, the authentication tag included (and when the cryptographic library cannot
// be loaded); clear is then untouched.
bool unseal(const Key& key, const std::vector<unsigned char>& bytes, std::u16string& clear)
{
    const KyCrypto* api = kyCrypto();
    if (!api) return false;
    const KyCrypto& c = *api;
    const size_t size = bytes.size() - SealedOverhead;
    const unsigned char* nonce = bytes.data() + 1;
    const unsigned char* body = nonce + NonceBytes;
    // A copy, because the control call wants a pointer to writable memory while bytes is const.
    std::vector<unsigned char> tag(body + size, body + size + TagBytes);
    // The spare 16 bytes leave room for a cipher block and keep the buffer from being empty when
    // the secret is.
    std::vector<unsigned char> plain(size + 16);
    Cipher ctx(c.cipherNew());
    int len = 0, tail = 0;
    const bool ok = ctx && size <= static_cast<size_t>(INT_MAX)
                    && c.decryptInit(ctx.get(), c.aes256Gcm(), nullptr, nullptr, nullptr) == 1
                    && c.cipherControl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(NonceBytes), nullptr) == 1
                    && c.decryptInit(ctx.get(), nullptr, nullptr, key.bytes, nonce) == 1
                    && c.decryptUpdate(ctx.get(), nullptr, &len, bytes.data(), 1) == 1
                    && c.decryptUpdate(ctx.get(), plain.data(), &len, body, static_cast<int>(size)) == 1
                    && c.cipherControl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(TagBytes), tag.data()) == 1
                    && c.decryptFinal(ctx.get(), plain.data() + len, &tail) == 1;
    if (ok) {
        // Reached only with a matching tag. The low byte comes first, so AC 20 gives U+20AC again.
        clear.assign(size / 2, u'\0');
        for (size_t i = 0; i < clear.size(); ++i)
            clear[i] = static_cast<char16_t>(plain[2 * i] | plain[2 * i + 1] << 8);
    }
    // Wiped on failure too, since the buffer may then hold decrypted bytes.
    explicit_bzero(plain.data(), plain.size());
    return ok;
}

// ---- the Secret Service ----

// libsecret and the GLib functions used with it, bound the first time a session bus is there to
// be asked.
struct Secret {
    decltype(&secret_password_search_sync) searchSync;
    decltype(&secret_password_store_sync) storeSync;
    decltype(&secret_password_lookup_sync) lookupSync;
    decltype(&secret_password_free) passwordFree;
    decltype(&secret_retrievable_retrieve_secret_sync) retrieveSync;
    decltype(&secret_retrievable_get_attributes) attributes;
    decltype(&secret_value_get) valueGet;
    decltype(&secret_value_unref) valueUnref;
    decltype(&g_bus_get_sync) busGetSync;
    decltype(&g_dbus_connection_set_exit_on_close) setExitOnClose;
    decltype(&g_dbus_connection_call_sync) callSync;
    decltype(&g_variant_new) variantNew;
    decltype(&g_variant_get) variantGet;
    decltype(&g_variant_unref) variantUnref;
    decltype(&g_variant_iter_next) iterNext;
    decltype(&g_variant_iter_free) iterFree;
    decltype(&g_hash_table_lookup) hashLookup;
    decltype(&g_hash_table_unref) hashUnref;
    decltype(&g_list_free_full) listFreeFull;
    decltype(&g_object_unref) objectUnref;
    decltype(&g_clear_error) clearError;
    decltype(&secret_password_clear_sync) clearSync;
};

// Null when libsecret cannot be loaded: no Secret Service then answers.
const Secret* secretApi()
{
    static KyLazyTable<Secret> library("libsecret-1.so.0", [](KyLazyLib& lib, Secret& api) {
        return KY_LAZY_BIND(lib, api.searchSync, secret_password_search_sync)
               && KY_LAZY_BIND(lib, api.storeSync, secret_password_store_sync)
               && KY_LAZY_BIND(lib, api.lookupSync, secret_password_lookup_sync)
               && KY_LAZY_BIND(lib, api.passwordFree, secret_password_free)
               && KY_LAZY_BIND(lib, api.retrieveSync, secret_retrievable_retrieve_secret_sync)
               && KY_LAZY_BIND(lib, api.attributes, secret_retrievable_get_attributes)
               && KY_LAZY_BIND(lib, api.valueGet, secret_value_get)
               && KY_LAZY_BIND(lib, api.valueUnref, secret_value_unref)
               && KY_LAZY_BIND(lib, api.busGetSync, g_bus_get_sync)
               && KY_LAZY_BIND(lib, api.setExitOnClose, g_dbus_connection_set_exit_on_close)
               && KY_LAZY_BIND(lib, api.callSync, g_dbus_connection_call_sync)
               && KY_LAZY_BIND(lib, api.variantNew, g_variant_new) && KY_LAZY_BIND(lib, api.variantGet, g_variant_get)
               && KY_LAZY_BIND(lib, api.variantUnref, g_variant_unref)
               && KY_LAZY_BIND(lib, api.iterNext, g_variant_iter_next)
               && KY_LAZY_BIND(lib, api.iterFree, g_variant_iter_free)
               && KY_LAZY_BIND(lib, api.hashLookup, g_hash_table_lookup)
               && KY_LAZY_BIND(lib, api.hashUnref, g_hash_table_unref)
               && KY_LAZY_BIND(lib, api.listFreeFull, g_list_free_full)
               && KY_LAZY_BIND(lib, api.objectUnref, g_object_unref) && KY_LAZY_BIND(lib, api.clearError, g_clear_error)
               && KY_LAZY_BIND(lib, api.clearSync, secret_password_clear_sync);
    });
    return library.get();
}

// A GVariant type is its type string (what G_VARIANT_TYPE gives without GLib's checks).
const GVariantType* variantType(const char* text)
{
    return reinterpret_cast<const GVariantType*>(text);
}

const SecretSchema* itemSchema()
{
    static const SecretSchema schema = [] {
        // The zeroed struct matters: libsecret reads the attributes up to the first one without a
        // name, and only the first is filled below.
        SecretSchema s{};
        s.name = "com.brightfold.Quillmark.Secret";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0].name = "id";
        s.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        return s;
    }();
    return &schema;
}

// Only an existing session bus is used: GLib would otherwise try to launch one.
bool sessionBusPresent()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return false;
    struct stat st {};
    return ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// True when the service runs now or when the bus can start it on demand. Both are asked, because a
// service that has not been used in this session may own no name yet.
bool busNameAvailable(const Secret& g, GDBusConnection* bus)
{
    GError* error = nullptr;
    GVariant* reply = g.callSync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                 "NameHasOwner", g.variantNew("(s)", ServiceName), variantType("(b)"),
                                 G_DBUS_CALL_FLAGS_NONE, BusTimeoutMs, nullptr, &error);
    gboolean owned = FALSE;
    if (reply) {
        g.variantGet(reply, "(b)", &owned);
        g.variantUnref(reply);
    }
    // Also sets error back to null, which the next call needs before it may be given the same
    // variable.
    g.clearError(&error);
    if (owned) return true;
    reply = g.callSync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                       "ListActivatableNames", nullptr, variantType("(as)"), G_DBUS_CALL_FLAGS_NONE, BusTimeoutMs,
                       nullptr, &error);
    g.clearError(&error);
    if (!reply) return false;
    bool activatable = false;
    GVariantIter* names = nullptr;
    // This makes a new iterator, which has to be freed on its own.
    g.variantGet(reply, "(as)", &names);
    const gchar* name = nullptr;
    // The "&s" form lends a pointer into the reply instead of copying, so the reply must stay
    // alive until the loop is done and the names are not freed.
    while (g.iterNext(names, "&s", &name))
        if (std::strcmp(name, ServiceName) == 0) activatable = true;
    g.iterFree(names);
    g.variantUnref(reply);
    return activatable;
}

// Two lower-case digits per byte, the high half first. fromHex accepts only this form.
std::string hex(const unsigned char* data, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 0xF]);
    }
    return out;
}

// The id of an item of ours that already holds text, or empty.
std::string findItem(const Secret& g, const std::string& text)
{
    GError* error = nullptr;
    // No attribute is named before the ending null, so every item of the schema matches. Unlocking
    // is asked for because a locked item gives no text to compare.
    GList* items = g.searchSync(
        itemSchema(),
        static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS), nullptr,
        &error, nullptr);
    g.clearError(&error);
    std::string found;
    for (GList* at = items; at && found.empty(); at = at->next) {
        // The search gives items, which are retrievable (a plain cast: GLib's checked cast needs its
        // type functions).
        auto* item = static_cast<SecretRetrievable*>(at->data);
        SecretValue* value = g.retrieveSync(item, nullptr, &error);
        g.clearError(&error);
        // An item whose text cannot be had is passed over, which costs at most one more item when
        // the secret is stored.
        if (!value) continue;
        gsize size = 0;
        const gchar* data = g.valueGet(value, &size);
        // Sizes are compared first, so memcmp does not read past the shorter text.
        if (size == text.size() && std::memcmp(data, text.data(), size) == 0) {
            GHashTable* attributes = g.attributes(item);
            const auto* id = static_cast<const char*>(g.hashLookup(attributes, "id"));
            // The id points into the table, so it is copied before the table is released. An id of
            // another length could not be packed into a reference.
            if (id && std::strlen(id) == 2 * ItemIdBytes) found = id;
            g.hashUnref(attributes);
        }
        g.valueUnref(value);
    }
    // Frees the list together with the items it holds; after a failed search it is null and the
    // loop above did nothing.
    g.listFreeFull(items, g.objectUnref);
    return found;
}

// Refuses a wrong length and anything but lower-case hex digits; out may then be partly written.
bool fromHex(const std::string& text, unsigned char* out, size_t size)
{
    if (text.size() != 2 * size) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else
            return false;
        // The even digit sets the high half and the odd one adds the low half: "3f" gives 0x30,
        // then 0x3f.
        out[i / 2] = static_cast<unsigned char>(i % 2 ? (out[i / 2] | v) : v << 4);
    }
    return true;
}

// The reference to an item holding clear; false when the service cannot take it.
bool storeInService(const Secret& g, std::u16string_view clear, std::vector<unsigned char>& reference)
{
    std::string text = KyWide::toUtf8(clear);
    // The service holds UTF-8 text: a text that does not survive the trip stays in the AES form.
    if (text.find('\0') != std::string::npos || KyWide::fromUtf8(text) != clear) {
        explicit_bzero(text.data(), text.size());
        return false;
    }
    // The reference is the version byte followed by the raw id, and it holds nothing of the secret
    // itself. Equal secrets share an item and so get equal references.
    reference.assign(1 + ItemIdBytes, 0);
    reference[0] = VersionSecretService;
    // Saving the settings again reuses the item, so unchanged secrets add no items.
    std::string id = findItem(g, text);
    bool ok = !id.empty() && fromHex(id, reference.data() + 1, ItemIdBytes);
    // Used when there is no matching item or its id is not valid hex. The random bytes then
    // replace whatever fromHex had written.
    if (!ok && crypto().randomBytes(reference.data() + 1, static_cast<int>(ItemIdBytes)) == 1) {
        id = hex(reference.data() + 1, ItemIdBytes);
        GError* error = nullptr;
        ok = g.storeSync(itemSchema(), SECRET_COLLECTION_DEFAULT, ItemLabel, text.c_str(), nullptr, &error, "id",
                         id.c_str(), nullptr);
        g.clearError(&error);
    }
    explicit_bzero(text.data(), text.size());
    // On false the caller falls back to the key file and must not use reference, which may name an
    // item that was not stored.
    return ok;
}

// Guards itemForgetter, which may be set on one thread while another forgets a secret.
std::mutex forgetterMutex;
std::function<bool(const std::string&)> itemForgetter;

bool clearInService(const std::string& id)
{
    // False here means that the item may still exist, so a caller can try again later. The check
    // also ensures that the table used next is not null.
    if (!secretServiceAnswers()) return false;
    const Secret& g = *secretApi();
    GError* error = nullptr;
    g.clearSync(itemSchema(), nullptr, &error, "id", id.c_str(), nullptr);
    // Judged by the error and not by the returned flag, which is also false when there was nothing
    // to remove.
    const bool ok = error == nullptr;
    g.clearError(&error);
    // Cleared, or there was no such item: either way no item with the id remains.
    return ok;
}

bool lookupInService(const std::vector<unsigned char>& reference, std::u16string& clear)
{
    if (!secretServiceAnswers()) return false;
    const Secret& g = *secretApi();
    const std::string id = hex(reference.data() + 1, ItemIdBytes);
    GError* error = nullptr;
    gchar* text = g.lookupSync(itemSchema(), nullptr, &error, "id", id.c_str(), nullptr);
    g.clearError(&error);
    // No text means an error or no item with this id; both end as a failed reveal.
    if (!text) return false;
    clear = KyWide::fromUtf8(text);
    // The text belongs to libsecret and has to go back to its own free function, which also wipes
    // it.
    g.passwordFree(text);
    return true;
}

}  // namespace

std::string keyFile()
{
    return KySettingsStore::settingsFolder() + "/" + KeyFileName;
}

// When off, protect uses the key file and a stored reference to a service item cannot be revealed,
// since the lookup goes through the same check.
void setSecretServiceAllowed(bool on)
{
    serviceAllowed = on;
}

// Asked anew on every call, so a service that comes or goes while the program runs is noticed.
bool secretServiceAnswers()
{
    // The cheap checks come first: without permission or a session bus, libsecret is not even
    // loaded.
    if (!serviceAllowed || !sessionBusPresent()) return false;
    const Secret* g = secretApi();
    if (!g) return false;
    GError* error = nullptr;
    GDBusConnection* bus = g->busGetSync(G_BUS_TYPE_SESSION, nullptr, &error);
    g->clearError(&error);
    if (!bus) return false;
    // The shared connection would end the program when the bus goes away.
    g->setExitOnClose(bus, FALSE);
    const bool answers = busNameAvailable(*g, bus);
    g->objectUnref(bus);
    return answers;
}

// Writes base64 between a fixed prefix and a fixed last character, by which frameBytes knows the
// text again. The bytes 01 02 give "tE8AQI=y".
std::u16string frame(const std::vector<unsigned char>& bytes)
{
    std::u16string out = u"tE8";
    // Three characters of prefix and one at the end, plus four for each started group of three
    // bytes: 5 bytes take 4 + 8 = 12.
    out.reserve(4 + (bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        uint32_t group = static_cast<uint32_t>(bytes[i]) << 16;
        if (n > 1) group |= static_cast<uint32_t>(bytes[i + 1]) << 8;
        if (n > 2) group |= bytes[i + 2];
        out.push_back(static_cast<char16_t>(Alphabet[group >> 18 & 63]));
        out.push_back(static_cast<char16_t>(Alphabet[group >> 12 & 63]));
        // A last group of one byte ends in two "=", one of two bytes in a single "=".
        out.push_back(n > 1 ? static_cast<char16_t>(Alphabet[group >> 6 & 63]) : u'=');
        out.push_back(n > 2 ? static_cast<char16_t>(Alphabet[group & 63]) : u'=');
    }
    out.push_back(u'y');
    return out;
}

bool frameBytes(std::u16string_view stored, std::vector<unsigned char>& bytes)
{
    bytes.clear();
    // The length test comes first, so that the prefix and the last character cannot overlap and
    // the subtraction below cannot wrap. A frame with nothing inside passes here but is refused by
    // the decoder.
    if (stored.size() < 4 || stored.substr(0, 3) != u"tE8" || stored.back() != u'y') return false;
    return base64Decode(stored.substr(3, stored.size() - 4), bytes);
}

std::u16string protectWithKey(std::u16string_view clear)
{
    Key key;
    // The result needs no check: with create on, this loads a key or throws.
    loadKey(key, true);
    return frame(seal(key, clear));
}

std::u16string protect(std::u16string_view clear)
{
    if (!clear.empty() && secretServiceAnswers()) {
        std::vector<unsigned char> reference;
        // A service that answers may still refuse, for example when the user leaves it locked. The
        // secret then takes the key form below instead of being lost.
        if (storeInService(*secretApi(), clear, reference)) return frame(reference);
    }
    return protectWithKey(clear);
}

// Empty for text that is not a frame and for secrets sealed with the key file, since neither has
// an item in the service.
std::string itemId(std::u16string_view stored)
{
    std::vector<unsigned char> bytes;
    if (!frameBytes(stored, bytes) || bytes.size() != 1 + ItemIdBytes || bytes[0] != VersionSecretService) return {};
    return hex(bytes.data() + 1, ItemIdBytes);
}

bool forget(std::u16string_view stored)
{
    const std::string id = itemId(stored);
    // Nothing is kept outside the stored text in this case, so there is nothing to remove and that
    // counts as success.
    if (id.empty()) return true;
    std::function<bool(const std::string&)> forgetter;
    {
        std::lock_guard<std::mutex> hold(forgetterMutex);
        // Copied under the lock and called outside it, so a slow forgetter holds nobody up and one
        // that calls setItemForgetter does not deadlock.
        forgetter = itemForgetter;
    }
    // Removing the item also ends any other stored value with the same id, as equal secrets share
    // one.
    return forgetter ? forgetter(id) : clearInService(id);
}

void setItemForgetter(std::function<bool(const std::string& id)> forgetter)
{
    std::lock_guard<std::mutex> hold(forgetterMutex);
    itemForgetter = std::move(forgetter);
}

// Tells text that was never protected (NotOurs) from a protected value that cannot be opened
// (Failed), so a caller can treat the two differently. Clear is empty unless the result is
// Revealed.
Reveal reveal(std::u16string_view stored, std::u16string& clear)
{
    clear.clear();
    std::vector<unsigned char> bytes;
    if (!frameBytes(stored, bytes) || bytes.empty()) return Reveal::NotOurs;
    if (bytes[0] == VersionAesGcm) {
        // A cut or padded value is a damaged one of ours, not someone else's text.
        if (bytes.size() < SealedOverhead || (bytes.size() - SealedOverhead) % 2 != 0) return Reveal::Failed;
        Key key;
        try {
            if (!loadKey(key, false)) return Reveal::Failed;
        } catch (const KySecretsError&) {
            // A key file that is refused or damaged is reported as a result here, while
            // protectWithKey lets the same exception through.
            return Reveal::Failed;
        }
        return unseal(key, bytes, clear) ? Reveal::Revealed : Reveal::Failed;
    }
    if (bytes[0] == VersionSecretService)
        return bytes.size() == 1 + ItemIdBytes && lookupInService(bytes, clear) ? Reveal::Revealed : Reveal::Failed;
    // A valid frame with an unknown version byte is left alone like foreign text.
    return Reveal::NotOurs;
}

}  // namespace KySecrets

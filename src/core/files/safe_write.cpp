/*
 * Replaces a file without risking its old content: the bytes go to a newly created hidden file
 * beside the target, are written in full, synced and closed, and only then is that file renamed
 * over the target and the folder synced. Each failing step after the create goes through abandon,
 * which closes the handle if needed, removes the new file and reports through fail; fail adds that
 * the existing file is unchanged when there was one. The permissions of an existing target are
 * passed to CreateNew so that the replacement keeps them.
 */
#include "files/safe_write.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>

#include "files/line_source.h"

namespace kmx::files {

namespace {

namespace fs = std::filesystem;

// Only an EEXIST result leads to another name; any other error ends the attempts at once.
constexpr int kNameAttempts = 100;

// A hidden name beside the target that no other file uses; the exclusive create decides.
std::string TempNameFor(const fs::path& target, int attempt) {
    // The shared counter makes two names created within the same clock tick, or on different
    // threads, differ. A target "/d/run.KMX" gets a name like "/d/.run.KMX.<tag>.kmxtmp", with the
    // tag reduced modulo 1000000007 to keep the name short.
    static std::atomic<unsigned> counter{0};
    const auto ticks = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    const unsigned long long tag = (ticks ^ (ticks >> 29)) + counter.fetch_add(1) + attempt;
    fs::path temp = target;
    temp.replace_filename("." + target.filename().string() + "." +
                          std::to_string(tag % 1000000007ull) + ".kmxtmp");
    return temp.string();
}

}  // namespace

bool SafeWriteFile(const std::string& fileName, std::string_view content, FileOps& fileOps,
                   Prompts& prompts) {
    std::error_code ec;
    fs::path target = fileName;
    // Replace the file a link points to, not the link.
    if (fs::is_symlink(target, ec)) {
        fs::path resolved = fs::canonical(target, ec);
        // When the link cannot be resolved, the link's own path is written instead.
        if (!ec) target = resolved;
    }
    const bool existed = fs::exists(target, ec);
    std::optional<unsigned> permissions;
    if (existed) {
        auto status = fs::status(target, ec);
        // The mask keeps only the permission bits.
        if (!ec) permissions = static_cast<unsigned>(status.permissions() & fs::perms::mask);
    }

    auto fail = [&](TextSource step, int error) {
        Text text =
            error != 0
                ? Text(KMX_TR("files", "Kann %1 nicht speichern: %2 (%3)!"))
                      .Arg(fileName)
                      .Arg(step)
                      .Arg(ErrorText(error))
                : Text(KMX_TR("files", "Kann %1 nicht speichern: %2!")).Arg(fileName).Arg(step);
        if (existed)
            text = Text(KMX_TR("files", "%1 Die vorhandene Datei bleibt unverändert."))
                       .Arg(std::move(text));
        prompts.Message(CautionCaption, text);
        return false;
    };

    // A path that ends in a slash has no file name.
    if (target.filename().empty()) return fail(KMX_TR("files", "kein Dateiname angegeben"), 0);

    std::string tempName;
    // Starting at -EEXIST makes the loop try at least one name.
    int handle = -EEXIST;
    for (int attempt = 0; attempt < kNameAttempts && handle == -EEXIST; ++attempt) {
        tempName = TempNameFor(target, attempt);
        handle = fileOps.CreateNew(tempName, permissions);
    }
    if (handle < 0) return fail(KMX_TR("files", "Anlegen der neuen Datei fehlgeschlagen"), -handle);

    auto abandon = [&](TextSource step, int error, bool open) {
        if (open) fileOps.Close(handle);
        fileOps.Remove(tempName);
        return fail(step, error);
    };

    std::size_t done = 0;
    while (done < content.size()) {
        long n = fileOps.Write(handle, content.data() + done, content.size() - done);
        // An interrupted write is retried without advancing.
        if (n == -EINTR) continue;
        // A write that takes nothing although bytes remain would loop for ever: a full device.
        if (n <= 0)
            return abandon(KMX_TR("files", "Schreiben fehlgeschlagen"),
                           n < 0 ? static_cast<int>(-n) : ENOSPC, true);
        done += static_cast<std::size_t>(n);
    }
    if (int rc = fileOps.Sync(handle); rc < 0)
        return abandon(KMX_TR("files", "Sichern auf den Datenträger fehlgeschlagen"), -rc, true);
    if (int rc = fileOps.Close(handle); rc < 0)
        return abandon(KMX_TR("files", "Schließen fehlgeschlagen"), -rc, false);
    // Until this rename the target is untouched; the rename replaces it in one step.
    if (int rc = fileOps.Rename(tempName, target.string()); rc < 0)
        return abandon(KMX_TR("files", "Ersetzen fehlgeschlagen"), -rc, false);

    fs::path folder = target.parent_path();
    // A name without a folder lies in the current folder, hence ".".
    fileOps.SyncFolder(folder.empty() ? std::string(".") : folder.string());
    return true;
}

}  // namespace kmx::files

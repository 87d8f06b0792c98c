#include "files/whole_file.h"

#include "files/safe_replace.h"
#include "files/system_files.h"

namespace tabtransform {

SystemError ReadWholeFile(const std::string& path, std::string& text, const FileOps& ops) {
    text.clear();
    InputFile file(ops);
    if (const SystemError error = file.Open(path); error != 0)
        return error;
    char buffer[65536];
    for (;;) {
        std::size_t got = 0;
        if (const SystemError error = file.Read(buffer, sizeof buffer, got); error != 0)
            return error;
        if (got == 0)
            return 0;
        text.append(buffer, got);
    }
}

SystemError ReplaceWholeFile(const std::string& path, std::string_view text, const FileOps& ops) {
    const std::string target = ResolveTarget(path);
    FileStamp original;
    const SystemError looked = StampOf(target, original, ops);
    // Only a file that is not there is made new; one that cannot be looked at is left alone
    // rather than given a new file's permissions.
    if (looked != 0 && !IsNotFound(looked))
        return looked;
    const bool exists = looked == 0;
    TemporaryFile file(ops);
    SystemError error = file.Create(target, true);
    if (error == 0)
        error = file.Write(text);
    if (error == 0 && exists)
        error = file.TakeOwnerAndMode(original);
    if (error == 0)
        error = file.FinishWriting();
    if (error == 0)
        error = file.Sync();
    if (error == 0)
        error = file.ReplaceTarget();
    if (error == 0)
        SyncFolder(file.Folder(), ops);
    return error;
}

}  // namespace tabtransform

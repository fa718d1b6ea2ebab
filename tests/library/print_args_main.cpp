// Test helper: reports the arguments it was started with.
//
// With QM_PRINT_ARGS_OUT set, argv (argv[0] included) goes to that file, each argument followed by
// a NUL byte; the file is written beside its name and renamed, so a reader never sees half of it.
// Without it, the arguments go to standard output one per line. QM_PRINT_ARGS_SLEEP_MS delays the
// report; QM_PRINT_ARGS_WAIT_FOR names a file whose appearance it waits for first (at most 30 s);
// QM_PRINT_ARGS_EXIT is the exit code (default 0).
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    if (const char* delay = std::getenv("QM_PRINT_ARGS_SLEEP_MS"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(delay)));
    if (const char* gate = std::getenv("QM_PRINT_ARGS_WAIT_FOR")) {
        struct stat st;
        for (int i = 0; i < 3000 && ::stat(gate, &st) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const char* out = std::getenv("QM_PRINT_ARGS_OUT");
    if (out && *out) {
        const std::string temporary = std::string(out) + ".part";
        std::FILE* file = std::fopen(temporary.c_str(), "wb");
        if (!file)
            return 100;
        for (int i = 0; i < argc; ++i)
            std::fwrite(argv[i], 1, std::char_traits<char>::length(argv[i]) + 1, file);
        if (std::fclose(file) != 0 || std::rename(temporary.c_str(), out) != 0)
            return 101;
    } else {
        for (int i = 0; i < argc; ++i)
            std::printf("%s\n", argv[i]);
    }
    const char* code = std::getenv("QM_PRINT_ARGS_EXIT");
    return code ? std::atoi(code) : 0;
}

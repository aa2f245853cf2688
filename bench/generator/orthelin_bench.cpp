// The generator's whole run on the sample device against one `openssl dgst -sha1 -sign`
// of the same description, each as a process of its own.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct BenchDevice {
    fs::path root;
    fs::path program;
    fs::path keyPem;

    BenchDevice()
    {
        char pattern[] = "/tmp/orthelin-bench-XXXXXX";
        root = mkdtemp(pattern);
        fs::copy(fs::path(ORTHELIN_SOURCE_DIR) / "devices" / "sample", root, fs::copy_options::recursive);
        const fs::path folder = root / "fs" / "My Flash Disk" / "Orthelin";
        fs::create_directories(folder);
        fs::copy_file(ORTHELIN_DEVICE_DLL, folder / "device.dll", fs::copy_options::overwrite_existing);
        program = folder / "Orthelin.exe";
        fs::copy_file(ORTHELIN_PROGRAM, program, fs::copy_options::overwrite_existing);
        const std::string script = std::string("bash '") + ORTHELIN_SOURCE_DIR + "/scripts/make-sample-key.sh' '"
            + root.string() + "' >/dev/null";
        keyPem = root / "key.pem";
        const std::string pem = "openssl rsa -inform MSBLOB -in '" + (root / "fs/Windows/Orthelin/signing.key").string()
            + "' -out '" + keyPem.string() + "' 2>/dev/null";
        if (std::system(script.c_str()) != 0 || std::system(pem.c_str()) != 0)
            std::abort();
        setenv("WINCE_ROOT", root.c_str(), 1);
    }
    ~BenchDevice() { fs::remove_all(root); }

    fs::path description() const { return root / "fs" / "My Flash Disk" / "device.xml"; }
};

BenchDevice& device()
{
    static BenchDevice d;
    return d;
}

int spawnAndWait(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
        waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return status;
}

// A run that writes and signs a new description (the old one is removed between runs).
void BM_OrthelinNewDescription(benchmark::State& state)
{
    BenchDevice& d = device();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(d.description());
        state.ResumeTiming();
        if (spawnAndWait({ d.program.string() }) != 0)
            state.SkipWithError("orthelin failed");
    }
}

// A run on an unchanged device: the description is rebuilt, compared and kept.
void BM_OrthelinUnchanged(benchmark::State& state)
{
    BenchDevice& d = device();
    spawnAndWait({ d.program.string() });
    for (auto _ : state) {
        if (spawnAndWait({ d.program.string() }) != 0)
            state.SkipWithError("orthelin failed");
    }
}

void BM_OpensslSign(benchmark::State& state)
{
    BenchDevice& d = device();
    spawnAndWait({ d.program.string() });
    const std::string out = (d.root / "openssl.sig").string();
    for (auto _ : state) {
        if (spawnAndWait({ "openssl", "dgst", "-sha1", "-sign", d.keyPem.string(), "-out", out,
                d.description().string() })
            != 0)
            state.SkipWithError("openssl failed");
    }
}

} // namespace

BENCHMARK(BM_OrthelinNewDescription)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OrthelinUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpensslSign)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();

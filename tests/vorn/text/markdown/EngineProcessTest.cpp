// The engine converts in a process of its own: a text that takes it all the
// memory it can get, or crashes it, or a process killed midway, is a clear
// MarkdownException, and the next conversion works in a new process; a
// conversion given up kills the process at once.
#include "vorn/text/markdown/EngineProcess.h"

#include "support/EngineBody.h"
#include "support/EngineProcesses.h"
#include "support/LargeSizes.h"
#include "support/Repeat.h"
#include "support/MemoryGroup.h"
#include "support/ScopedMemoryLimit.h"
#include "support/TempTree.h"
#include "support/Watchdog.h"
#include "vorn/text/markdown/Markdown.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using support::repeat;
using vorn::text::markdown::EngineJob;
using vorn::text::markdown::Markdown;
using vorn::text::markdown::MarkdownException;
using vorn::text::markdown::setEngineWait;

// The three kinds of text whose memory in the engine grows with the square
// of their length, at about n bytes.
std::string nestedSuperscripts(std::size_t n) {
    return repeat("a^(", n / 4) + "x" + repeat(")", n / 4);
}
std::string oneReferenceUsedOften(std::size_t n) {
    return "[b]: http://" + std::string(n / 2, 'x') + "\n\n" + repeat("[a][b] ", n / 2 / 7);
}
std::string paddedTable(std::size_t n) {
    return repeat("|a", n / 8) + "\n" + repeat("|-", n / 8) + "\n" + repeat("|\n", n / 4);
}

const std::string plain = "Some *text*";
const std::string plainBody = "<p>Some <em>text</em></p>";

std::string messageOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const MarkdownException& e) {
        return e.message();
    }
    return "no error";
}

// engine_client in a process of its own, after inChild has run there (async-
// signal-safe calls only); what it writes.
std::string runClient(const std::vector<std::string>& arguments, const std::function<void()>& inChild) {
    std::vector<char*> argv{const_cast<char*>(PELLORA_ENGINE_CLIENT)};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) {
        return "no pipe";
    }
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        inChild();
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) {
        output.append(buffer, static_cast<std::size_t>(got));
    }
    close(out[0]);
    waitpid(child, nullptr, 0);
    return output;
}

struct Quadratic {
    const char* name;
    std::string (*text)(std::size_t);
};

void PrintTo(const Quadratic& row, std::ostream* out) {
    *out << row.name;
}

class EngineQuadraticText : public testing::TestWithParam<Quadratic> {};

// 128 KB of each would take the engine well over a gigabyte. Inside a memory
// group of 1 GiB (or with that limit put in place of the machine's where no
// group can be made) the engine's process may take 768 MiB: the text is
// refused with a message that says so, and the next text converts.
TEST_P(EngineQuadraticText, IsRefusedUnderALimitOfOneGibibyteAndTheNextTextConverts) {
    if (support::sanitized) {
        GTEST_SKIP() << "the engine's process has no memory limit under the sanitizers";
    }
    const support::TempTree folder;
    const std::string text = folder.file("text.md", GetParam().text(128 * 1024));
    const std::string next = folder.file("next.md", plain);
    const support::MemoryGroup group(std::uint64_t{1} << 30);
    const support::Watchdog watchdog(120);
    std::string output;
    if (group.made()) {
        const std::string procs = group.procs();
        output = runClient({text, next}, [&procs] {
            const int file = ::open(procs.c_str(), O_WRONLY);
            (void)!::write(file, "0", 1);
            ::close(file);
        });
    } else {
        output = runClient({"--limit", std::to_string(std::uint64_t{1} << 30), text, next}, [] {});
    }
    EXPECT_EQ(output, "refused the engine needed more than 768 MiB of memory for this document\nconverted " +
                          std::to_string(plainBody.size()) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Kinds, EngineQuadraticText,
                         testing::Values(Quadratic{"NestedSuperscripts", &nestedSuperscripts},
                                         Quadratic{"OneLongReferenceUsedManyTimes", &oneReferenceUsedOften},
                                         Quadratic{"ATableWhoseRowsArePaddedToAWideHeader", &paddedTable}),
                         [](const auto& info) { return std::string(info.param.name); });

// An address-space limit (ulimit -v) counts as the memory the program can be
// given: a 64 KB padded table (a 32 KB one crashed the program under
// 1 000 000 KiB) is refused within it.
TEST(EngineProcess, AnAddressSpaceLimitBoundsTheEngine) {
    if (support::sanitized) {
        GTEST_SKIP() << "the sanitizers reserve more address space than any limit";
    }
    const support::TempTree folder;
    const std::string text = folder.file("table.md", paddedTable(64 * 1024));
    const std::string next = folder.file("next.md", plain);
    const support::Watchdog watchdog(60);
    const std::string output = runClient({text, next}, [] {
        const rlimit space{1'000'000 * 1024, 1'000'000 * 1024};
        setrlimit(RLIMIT_AS, &space);
    });
    EXPECT_EQ(output, "refused the engine needed more than 732 MiB of memory for this document\nconverted " +
                          std::to_string(plainBody.size()) + "\n");
}

class EngineProcessTest : public testing::Test {
protected:
    void TearDown() override { setEngineWait(nullptr); }
};

// Without any limit the padded table of 96 KB makes the engine's output pass
// 2 GiB: its buffers' lengths are ints, and it asks for more memory than
// any machine has (and crashed, before the engine's process caught that).
TEST_F(EngineProcessTest, AnEngineThatCrashesIsAnErrorAndTheNextTextConverts) {
    if (support::sanitized) {
        GTEST_SKIP() << "2 GiB of output take the engine many minutes under the sanitizers";
    }
    const support::ScopedMemoryLimit none(0);
    const support::Watchdog watchdog(120);
    EXPECT_EQ(messageOf([] { (void)support::engineBody(paddedTable(96 * 1024), 0); }),
              "the engine needed more memory than this machine can give for this document");
    EXPECT_EQ(support::engineBody(plain, 0), plainBody);
}

// "[](\"x\"" 3000 times would take the engine a minute or more.
const std::string slowText = repeat("[](\"x\"", 3000);

TEST_F(EngineProcessTest, AnEngineKilledMidwayIsAnErrorAndTheNextTextConverts) {
    const support::Watchdog watchdog(60);
    std::string message;
    std::thread converting([&message] { message = messageOf([] { (void)support::engineBody(slowText, 0); }); });
    std::vector<pid_t> engines;
    for (int waited = 0; engines.empty() && waited < 500; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        engines = support::engineProcessesOf(getpid());
    }
    ASSERT_EQ(engines.size(), 1u) << "no engine's process of its own";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ::kill(engines.front(), SIGKILL);
    converting.join();
    EXPECT_EQ(message, "the engine stopped on this document (signal 9)");
    EXPECT_EQ(support::engineBody(plain, 0), plainBody);
}

TEST_F(EngineProcessTest, AnIdleEngineThatDiedIsReplacedWithoutAnError) {
    EXPECT_EQ(support::engineBody(plain, 0), plainBody);
    const std::vector<pid_t> kept = support::engineProcessesOf(getpid());
    ASSERT_EQ(kept.size(), 1u) << "the engine's process is kept for the next conversion";
    ::kill(kept.front(), SIGKILL);
    for (int waited = 0; waited < 500 && !support::engineProcessesOf(getpid()).empty(); ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(support::engineBody(plain, 0), plainBody);
    EXPECT_EQ(support::engineProcesses(), 1u);
}

int waits = 0;
// Waits a little, then gives up: as the program does once it is ending.
bool impatient(EngineJob& job) {
    ++waits;
    return job.waitFor(std::chrono::milliseconds(100));
}

bool ending() {
    return true;
}

const std::string gaveUp =
    "vorn.text.markdown.Markdown.Markdown gave up waiting for the engine: the program is ending";

TEST_F(EngineProcessTest, AConversionGivenUpKillsTheEnginesProcessAndTheNextConverts) {
    setEngineWait(&impatient);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(messageOf([] { (void)support::engineBody(slowText, 0); }), gaveUp);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(support::engineProcesses(), 0u) << "nothing left running";
    EXPECT_EQ(support::engineBody(plain, 0), plainBody);
}

TEST_F(EngineProcessTest, NothingIsStartedOnceTheProgramIsEnding) {
    setEngineWait(&impatient, &ending);
    waits = 0;
    EXPECT_EQ(messageOf([] { (void)support::engineBody(plain, 0); }), gaveUp);
    EXPECT_EQ(waits, 0);
}

// Conversions from several threads at once: each gets its own text's
// document, many times over.
TEST_F(EngineProcessTest, ConversionsFromManyThreadsAtOnceEachGetTheirOwnDocument) {
    const support::Watchdog watchdog(120);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 8; ++thread) {
        threads.emplace_back([thread, &wrong] {
            for (int round = 0; round < 25; ++round) {
                const std::string word = "w" + std::to_string(thread) + "x" + std::to_string(round);
                Markdown document("% " + word + "\n% a\n% d\n\n# " + word + "\n", vorn::text::markdown::flagToc);
                if (document.body() != "<h1 id=\"" + word + "\">" + word + "</h1>" ||
                    document.title() != word || document.toc().value_or("").find(word) == std::string::npos) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_LE(support::engineProcesses(), 1u) << "one kept; those of the busy moments ended";
}

} // namespace

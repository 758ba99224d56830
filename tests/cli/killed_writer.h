// Killed writers: the real tetrax program run on a script again and again, each run killed with
// SIGKILL at a random moment, and after each kill the file it writes must be whole (its old content,
// the content an unkilled run leaves, or a state that a run may leave between two messages). Any
// file Tetrax writes can be put to it: a campaign says which file, its old content and the script.
#pragma once

#include "program.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <thread>

namespace tetrax_cli_test {

struct KillCampaign {
    std::vector<std::string> args; // the program's arguments ("run", SCRIPT, ...)
    fs::path file;                 // the file under test (with locate: the folder it is made in)
    // For a file whose name is known only once a run made it (a recovery file carries the writer's
    // process id): finds it after a run, nullopt when there is none. file is then a folder that is
    // emptied before each run, and old must be nullopt.
    std::function<std::optional<fs::path>()> locate;
    std::optional<std::string> old; // its content before each run; nullopt: no such file
    // Contents a run may leave between two of its messages, given the content an unkilled run
    // leaves; beside the old content and that one, every other content is a fault.
    std::function<std::vector<std::string>(const std::string& finished)> between;
    int kills = 200; // runs killed while running (TETRAX_KILLS in the environment
                     // sets it for every campaign)
};

struct KillReport {
    unsigned seed = 0;
    int kills = 0;                       // runs killed while running
    int ended = 0;                       // runs that had ended before the kill came
    std::map<std::string, int> outcomes; // "old", "new", "between": how often each was found
    std::vector<std::string> faults;     // the first few contents that were none of them
    int faultCount = 0;
    size_t leftovers = 0; // temporary files beside the file after an unkilled run
    long span = 0;        // µs, the median time of an unkilled run
    std::string summary() const {
        std::string s = "graine " + std::to_string(seed) + ", " + std::to_string(span) +
                        " µs : " + std::to_string(kills) + " tués, " + std::to_string(ended) + " finis avant";
        for (const auto& [what, n] : outcomes) s += ", " + what + " " + std::to_string(n);
        return s + ", fautes " + std::to_string(faultCount) + ", restes " + std::to_string(leftovers);
    }
};

class KilledWriterTest : public ProgramTest {
protected:
    // Runs the campaign until c.kills runs were killed while running (runs that end before their
    // kill are counted apart, at most as many again). The delay before each kill is drawn from
    // [0, a bound that starts at 1.25 × the time of an unkilled run]; TETRAX_KILL_SEED in the
    // environment repeats a campaign's draws.
    KillReport campaign(const KillCampaign& c) {
        KillReport r;
        const char* seed = std::getenv("TETRAX_KILL_SEED");
        r.seed = seed ? static_cast<unsigned>(std::strtoul(seed, nullptr, 10)) : std::random_device{}();
        const char* kills = std::getenv("TETRAX_KILLS");
        const int total = kills ? std::atoi(kills) : c.kills;
        std::mt19937 random(r.seed);

        // Unkilled runs: what the file holds at the end, and how long a run takes (the median).
        std::string finished;
        std::vector<long> spans;
        for (int i = 0; i < 9; ++i) {
            reset(c);
            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(run(c.args), 0) << err();
            spans.push_back(
                std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
                    .count());
            const auto f = target(c);
            EXPECT_TRUE(f.has_value()) << "un run non tué ne laisse pas de fichier";
            finished = f ? read(*f) : "";
        }
        std::sort(spans.begin(), spans.end());
        const std::vector<std::string> between = c.between ? c.between(finished) : std::vector<std::string>{};
        r.span = spans[spans.size() / 2];
        // The bound follows the machine's load: it shrinks a little after each run that ended before
        // its kill and grows a little after each kill, which settles with about a quarter of the runs
        // ending first, so kills cover a whole run, its last write included.
        double bound = r.span * 1.25;

        while (r.kills < total && r.ended < total) {
            reset(c);
            pid_t pid = spawn(c.args);
            std::uniform_int_distribution<long> delay(0, static_cast<long>(bound));
            std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                ++r.ended;
                bound *= 0.97;
            } else {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                ++r.kills;
                bound *= 1.01;
            }
            std::optional<std::string> now;
            if (auto f = target(c); f && fs::exists(fs::symlink_status(*f))) now = read(*f);
            if (now == c.old) ++r.outcomes["old"];
            else if (now == finished) ++r.outcomes["new"];
            else if (now && std::find(between.begin(), between.end(), *now) != between.end()) ++r.outcomes["between"];
            else if (++r.faultCount <= 3) r.faults.push_back(now ? *now : "(pas de fichier)");
        }

        // What killed writers left beside the file is gone after the next run that writes it.
        reset(c);
        EXPECT_EQ(run(c.args), 0) << err();
        const fs::path last = target(c).value_or(c.file);
        const std::string temporary = last.filename().string() + ".tmp";
        for (const auto& e : fs::directory_iterator(last.parent_path()))
            r.leftovers += e.path().filename().string().starts_with(temporary);
        return r;
    }

private:
    static std::optional<fs::path> target(const KillCampaign& c) { return c.locate ? c.locate() : c.file; }
    static void reset(const KillCampaign& c) {
        std::error_code ec;
        if (c.locate) {
            fs::remove_all(c.file, ec);
            return;
        }
        fs::remove(c.file, ec);
        if (c.old) std::ofstream(c.file, std::ios::binary) << *c.old;
    }
};

} // namespace tetrax_cli_test

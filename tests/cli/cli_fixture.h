// korvane-cli's commands run in-process over a simulated machine set up from
// a scenario, with a scripted environment: what went out to the recorders and
// what the user saw are both at hand.
#pragma once

#include "VendorCdb.h"
#include "app.h"
#include "environment.h"
#include "fake_clock.h"
#include "request_checks.h"
#include "scenario.h"
#include "sim_machine.h"
#include "storage_stack.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace clitest {

class ScriptedEnvironment : public kvcli::Environment {
public:
    std::map<std::string, std::string> variables;
    std::deque<std::string> stdinLines;
    std::deque<std::string> terminalLines;  // answers to hidden prompts; none: no terminal
    bool hasTerminal = false;
    std::vector<std::string> prompts;
    std::string outText, errText;

    const char* variable(const char* name) override
    {
        auto it = variables.find(name);
        return it == variables.end() ? nullptr : it->second.c_str();
    }
    bool readLine(std::string* line) override
    {
        if (stdinLines.empty())
            return false;
        *line = stdinLines.front();
        stdinLines.pop_front();
        return true;
    }
    bool readHidden(const std::string& prompt, std::string* line) override
    {
        if (!hasTerminal || terminalLines.empty())
            return false;
        prompts.push_back(prompt);
        *line = terminalLines.front();
        terminalLines.pop_front();
        return true;
    }
    void out(const std::string& text) override { outText += text; }
    void err(const std::string& text) override { errText += text; }
};

class CliTest : public ::testing::Test {
protected:
    ~CliTest() override { stack.uninstall(); }

    // Sets the machine up from a scenario (as KORVANE_SIM does) and installs it.
    void machine(const std::string& scenario)
    {
        std::string error;
        ASSERT_TRUE(sim::applyScenario(stack, scenario, &error)) << error;
        stack.setObserver(noteArrival, this);
        stack.install();
    }

    // The PC clock (microseconds) when each set-time command reached a recorder.
    std::vector<int64_t> setTimeArrivals;
    // Holds the first set-time's answer back this long, as a busy system might.
    int holdFirstSetTimeMs = 0;
    // Holds every get-time's answer back this long, as a slow recorder would.
    int holdGetTimeMs = 0;

    int run(std::vector<std::string> args)
    {
        env.outText.clear();
        env.errText.clear();
        return kvcli::run(args, env);
    }

    nlohmann::json json() const { return nlohmann::json::parse(env.outText); }

    // The management commands that reached recorders, as (letter, sub-operation).
    std::vector<std::pair<char, int>> management() const
    {
        std::vector<std::pair<char, int>> out;
        for (const sim::Call& c : kvtest::managementCalls(stack))
            out.emplace_back(c.letter, c.request.cdb[4]);
        return out;
    }
    std::vector<sim::Call> managementCalls(int subOperation) const
    {
        return kvtest::managementCalls(stack, subOperation);
    }
    int64_t offsetMs(char letter) { return stack.recorder(letter)->clockOffsetMicros() / 1000; }

    // The PC clock of the commands and of the simulated recorders: it moves
    // only as the commands wait and as the holds above take time. It starts
    // 0.3 s into a second (12:00:00.3 UTC).
    testclock::FakeClock clock{testclock::kSomeNoonMicros + 300000};
    sim::StorageStack stack;
    ScriptedEnvironment env;

private:
    void holdFor(int ms) { clock.advance(ms * int64_t{1000}); }

    static void noteArrival(const sim::Call& call, void* context)
    {
        if (call.kind == sim::Call::Kind::DeviceIoControl && call.request.cdb[3] == vendor::kOpManagement &&
            call.request.cdb[4] == vendor::kSubGetTime)
            static_cast<CliTest*>(context)->holdFor(static_cast<CliTest*>(context)->holdGetTimeMs);
        if (call.kind == sim::Call::Kind::DeviceIoControl && call.request.cdb[3] == vendor::kOpManagement &&
            call.request.cdb[4] == vendor::kSubSetTime)
        {
            CliTest* self = static_cast<CliTest*>(context);
            self->setTimeArrivals.push_back(sim::Recorder::pcMicros());
            if (self->setTimeArrivals.size() == 1)
                self->holdFor(self->holdFirstSetTimeMs);
        }
    }
};

using kvtest::cdbBytes;
using namespace vendor;  // the sub-operations

}  // namespace clitest

/*
 * Checks how PlayFabService orders, sends, retries, cancels and drops commands. One command is out
 * at the transport at a time; answering it finishes or fails it and lets the service send the
 * next. Most tests queue labelled cloud-function calls, so the function name in the outgoing
 * request shows which command runs. Retry pauses pass just when a test advances the timers, which
 * makes them exact and free of real waiting.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakeTitleService.h"
#include "backend/AccountCommands.h"
#include "backend/CloudScriptCommands.h"
#include "backend/PlayerLookupCommands.h"

namespace backend::testing {
namespace {

using Priority = PlayFabCommand::ExecutionPriority;
using States = PlayFabCommand::ExecutionStates;

struct CommandQueue : QueueFixture {
    // A cloud-function call named `label`: the transport shows which one is out.
    std::shared_ptr<CloudScript> Probe(const std::string& label,
                                       Priority priority = Priority::Mid) {
        auto command = std::make_shared<CloudScript>();
        command->MethodName = label;
        command->Priority = priority;
        // The label is captured by value, because the handler runs long after Probe has returned.
        command->UserSuccess = [this, label](const PlayFabCommand::Result&) {
            succeeded.push_back(label);
        };
        // The suffix records the retry flag: "flaky:retry" means that the command will run again,
        // "doomed:final" that it was dropped.
        command->UserErrorCallback = [this, label](const PlayFabError&, bool retry) {
            failures.push_back(label + (retry ? ":retry" : ":final"));
        };
        return command;
    }
    // Gives "-" when no request is out, which the tests use to show that the service is idle or in
    // a pause.
    std::string Out() {
        return transport.calls.empty() ? "-"
                                       : transport.Next().Body()["FunctionName"].get<std::string>();
    }
    // Answers whatever is out with success until nothing is left; the order they ran in.
    std::vector<std::string> RunAll() {
        std::vector<std::string> order;
        // Answering one command makes the service send the next inside the same call, so the list
        // stays filled until the queue is empty. A command that waits for its pause with nothing
        // else queued would end the loop early.
        while (!transport.calls.empty()) {
            order.push_back(Out());
            transport.Ok({{"FunctionName", order.back()}, {"FunctionResult", nullptr}});
        }
        return order;
    }
    void Advance(double seconds) { timers.Update(seconds); }

    std::vector<std::string> succeeded;
    std::vector<std::string> failures;
};

// The blocker is requested while the queue is empty, so it is sent at once and its priority plays
// no part. The others collect behind it and are sorted: Low, then Mid in request order, then High.
TEST_F(CommandQueue, LowRunsFirstHighLastAndEqualPrioritiesKeepTheirOrder) {
    service.Request(Probe("blocker"));
    service.Request(Probe("high", Priority::High));
    service.Request(Probe("mid-1"));
    service.Request(Probe("low", Priority::Low));
    service.Request(Probe("mid-2"));
    service.Request(Probe("mid-3"));
    EXPECT_TRUE(log.Has("Command( 5 ) added: CloudScript"));
    EXPECT_EQ(RunAll(),
              (std::vector<std::string>{"blocker", "low", "mid-1", "mid-2", "mid-3", "high"}));
    EXPECT_EQ(service.Queue().Count(), 0u);
    EXPECT_FALSE(service.IsRunning());
}

TEST_F(CommandQueue, ManyEqualPrioritiesKeepTheirRequestOrder) {
    // Enough commands that an unstable sort would show.
    service.Request(Probe("blocker"));
    std::vector<std::string> expectedLow, expectedHigh;
    for (int i = 0; i < 40; ++i) {
        // Every third command is low: of the 40, the 14 numbered 0, 3, up to 39 are low and the
        // other 26 are high. The two kinds are mixed on request, so the sort has to separate them
        // without disturbing either sequence.
        const bool low = i % 3 == 0;
        const std::string label = (low ? "low-" : "high-") + std::to_string(i);
        service.Request(Probe(label, low ? Priority::Low : Priority::High));
        (low ? expectedLow : expectedHigh).push_back(label);
    }
    std::vector<std::string> expected{"blocker"};
    expected.insert(expected.end(), expectedLow.begin(), expectedLow.end());
    expected.insert(expected.end(), expectedHigh.begin(), expectedHigh.end());
    EXPECT_EQ(RunAll(), expected);
}

// A dropped command is not failed: it stays in Init and is not added to the queue, so the same
// object can be requested again later.
TEST_F(CommandQueue, SingleCommandOfAClassAlreadyQueuedIsDroppedSilently) {
    auto first = std::make_shared<SetStatisticInAppTime>();
    auto second = std::make_shared<SetStatisticInAppTime>();
    bool secondCalled = false;
    second->UserSuccess = [&](const PlayFabCommand::Result&) { secondCalled = true; };
    second->UserErrorCallback = [&](const PlayFabError&, bool) { secondCalled = true; };
    service.Request(first);  // running: it still counts
    service.Request(second);
    EXPECT_TRUE(log.Has("Skip command, based on limit"));
    EXPECT_EQ(second->GetState(), States::Init);
    EXPECT_EQ(service.Queue().Count(), 1u);
    // Another class is not affected, nor is the same class once the first is done.
    service.Request(std::make_shared<SetStatisticInGameTime>());
    EXPECT_EQ(service.Queue().Count(), 2u);
    // The two answers finish the first command and the one of the other class, which empties the
    // queue and lifts the limit for second.
    transport.Ok();
    transport.Ok();
    service.Request(second);
    EXPECT_EQ(second->GetState(), States::Running);
    transport.Ok();
    EXPECT_TRUE(secondCalled);
}

// Each pause is tested from both sides: nothing is out 0.1 s before its end, and the command is
// out once that last 0.1 s has passed.
TEST_F(CommandQueue, RetryableFailuresWaitTwoEightThirtyAndASuccessResetsThePause) {
    auto command = Probe("flaky");
    service.Request(command);
    const double expected[] = {2, 8, 30};
    for (double pause : expected) {
        transport.Fail(1127, "DownstreamServiceUnavailable", 503);
        EXPECT_EQ(command->GetState(), States::Waiting);
        EXPECT_TRUE(service.IsRetryPending());
        Advance(pause - 0.1);
        EXPECT_EQ(Out(), "-") << "dispatched before its " << pause << " s pause ended";
        Advance(0.1);
        EXPECT_EQ(Out(), "flaky") << "not dispatched after " << pause << " s";
    }
    EXPECT_EQ(failures, (std::vector<std::string>{"flaky:retry", "flaky:retry", "flaky:retry"}));
    EXPECT_TRUE(log.Has("Retry command"));
    transport.Ok();
    EXPECT_EQ(command->GetState(), States::Done);

    // A fourth failure in a row would wait 60 s. This one waits 2 s again, because the success
    // before it put the sequence back to its start.
    auto next = Probe("next");
    service.Request(next);
    transport.Fail(1199, "APIClientRequestRateLimitExceeded", 429);
    Advance(1.9);
    EXPECT_EQ(Out(), "-");
    Advance(0.1);
    EXPECT_EQ(Out(), "next");
}

// The pause grows through 2, 8, 30 and 60 s and then stays at 120 s. Seven time-outs in a row
// still do not drop the command.
TEST_F(CommandQueue, PausesGrowToTwoMinutesAndRetryWithoutLimit) {
    service.Request(Probe("down"));
    const double expected[] = {2, 8, 30, 60, 120, 120, 120};
    for (double pause : expected) {
        transport.NoAnswer();  // a time-out is worth another try
        Advance(pause - 0.5);
        // An ASSERT, because the next round's NoAnswer makes sense just when the command is really
        // out.
        ASSERT_EQ(Out(), "-");
        Advance(0.5);
        ASSERT_EQ(Out(), "down");
    }
    transport.Ok();
    EXPECT_EQ(succeeded, std::vector<std::string>{"down"});
}

// A pause does not block the queue: any new request makes the service send whatever sorts first.
// The low newcomer therefore overtakes the high failed command, and its success then sends the
// failed one without waiting for the rest of the pause.
TEST_F(CommandQueue, CommandRequestedDuringAPauseRunsAtOnceAndTheFailedOneAfter) {
    service.Request(Probe("failed", Priority::High));
    transport.Fail(1133, "ConcurrentEditError", 409);
    service.Request(Probe("newcomer", Priority::Low));
    EXPECT_EQ(Out(), "newcomer");
    transport.Ok();
    // The failed command sorts next and runs again before its pause ends.
    EXPECT_EQ(Out(), "failed");
    transport.Ok();
    Advance(2);  // the pause still ends and finds nothing to do
    EXPECT_EQ(Out(), "-");
    EXPECT_EQ(succeeded, (std::vector<std::string>{"newcomer", "failed"}));

    // A failed command that sorts first runs again at once, before its pause ends.
    service.Request(Probe("urgent-failed", Priority::Low));
    transport.Fail(1133, "ConcurrentEditError", 409);
    service.Request(Probe("later", Priority::High));
    EXPECT_EQ(Out(), "urgent-failed");
    // The early resend does not stop the timer, so a pending retry does not mean that the command
    // is still waiting.
    EXPECT_TRUE(service.IsRetryPending());
    EXPECT_EQ(RunAll(), (std::vector<std::string>{"urgent-failed", "later"}));
    Advance(2);
    EXPECT_FALSE(service.IsRetryPending());
}

// Canceling removes the command but not the pause, whose end must cope with an empty queue. The
// next request is then sent at once.
TEST_F(CommandQueue, CancelDuringAPauseWithdrawsTheFailedCommand) {
    auto failed = Probe("failed");
    service.Request(failed);
    transport.Fail(1127, "DownstreamServiceUnavailable", 503);
    service.Cancel(failed);
    EXPECT_EQ(failed->GetState(), States::Canceled);
    Advance(2);
    EXPECT_EQ(Out(), "-");
    EXPECT_EQ(service.Queue().Count(), 0u);
    service.Request(Probe("next"));
    EXPECT_EQ(Out(), "next");
}

TEST_F(CommandQueue, FinalFailureDropsTheCommandAndMarksTheBackendUnreachable) {
    // Two changes are expected: to online with the first success and back to offline with the
    // final failure.
    int changes = 0;
    auto sub = PlayFabService::OnOnlineStatChanged.Subscribe([&] { ++changes; });
    service.Request(Probe("ok"));
    transport.Ok();
    EXPECT_TRUE(service.GetOnlineState());
    auto doomed = Probe("doomed");
    service.Request(doomed);
    service.Request(Probe("after"));
    // A final failure causes no pause: the command is dropped and "after" is sent within this
    // call.
    transport.Fail(1001, "AccountNotFound");
    EXPECT_EQ(doomed->GetState(), States::Invalid);
    EXPECT_FALSE(service.GetOnlineState());
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(log.Has(engine::LogLevel::Error, "AccountNotFound happened"));
    EXPECT_EQ(Out(), "after");
    EXPECT_EQ(failures, std::vector<std::string>{"doomed:final"});
}

// An unlisted code makes both checks false, so IsPermanent is not simply the opposite of
// IsRetryable. Code 4242 stands for a value that belongs to neither list.
TEST_F(CommandQueue, FailureClassification) {
    // Only retryable failures are retried; permanent and unlisted ones are not.
    enum Kind { Permanent, Retryable, Unlisted };
    struct Case {
        int code;
        Kind kind;
    };
    const Case cases[] = {
        {1000, Permanent}, {1001, Permanent}, {1002, Permanent}, {1004, Permanent},
        {1039, Permanent}, {1071, Permanent}, {1074, Permanent}, {1089, Permanent},
        {1144, Permanent}, {1191, Permanent}, {1295, Permanent}, {1298, Permanent},
        {1322, Permanent}, {1347, Permanent}, {1127, Retryable}, {1131, Retryable},
        {1133, Retryable}, {1199, Retryable}, {1214, Retryable}, {1287, Retryable},
        {1342, Retryable}, {1123, Unlisted},  {1009, Unlisted},  {4242, Unlisted}};
    for (const auto& c : cases) {
        const auto code = static_cast<PlayFabErrorCode>(c.code);
        EXPECT_EQ(PlayFabService::IsRetryable(code), c.kind == Retryable) << "code " << c.code;
        EXPECT_EQ(PlayFabService::IsPermanent(code), c.kind == Permanent) << "code " << c.code;
    }
}

// The three cases differ: a waiting command is withdrawn and becomes Canceled, a running one gets
// a warning and still finishes, and one that was not requested gets a warning that it was not
// found.
TEST_F(CommandQueue, CancelWithdrawsWaitingCommandsOnly) {
    auto running = Probe("running");
    auto waiting = Probe("waiting");
    service.Request(running);
    service.Request(waiting);
    service.Cancel(waiting);
    EXPECT_EQ(waiting->GetState(), States::Canceled);
    service.Cancel(running);
    EXPECT_TRUE(log.Has(engine::LogLevel::Warning, "Command will be skipped ( already running )"));
    service.Cancel(Probe("stranger"));
    EXPECT_TRUE(log.Has(engine::LogLevel::Warning, "Command not found in queue"));
    EXPECT_EQ(RunAll(), std::vector<std::string>{"running"});
    EXPECT_EQ(running->GetState(), States::Done);
}

// A finished command that is requested again keeps the state Done while its new request is out.
// Cancel therefore cannot rely on the state to see that it is running; "poll" in the final order
// shows that it was not withdrawn.
TEST_F(CommandQueue, RequeuedDoneCommandKeepsReportingDoneAndCannotBeCanceledWhileOut) {
    auto poll = Probe("poll");
    service.Request(poll);
    transport.Ok();
    ASSERT_EQ(poll->GetState(), States::Done);
    service.Request(poll);
    EXPECT_EQ(poll->GetState(), States::Done);
    service.Request(Probe("other"));
    service.Cancel(poll);  // out at the backend, whatever its state says
    EXPECT_EQ(RunAll(), (std::vector<std::string>{"poll", "other"}));
}

// Exceptions from caller code are caught and logged, and the command still reaches its proper
// state: Done for the first, Invalid for the second. If one escaped, the commands behind it would
// not be sent.
TEST_F(CommandQueue, ThrowingCallerHandlersDoNotStopTheQueue) {
    auto throwsOnSuccess = Probe("a");
    throwsOnSuccess->UserSuccess = [](const PlayFabCommand::Result&) {
        throw std::runtime_error("caller bug");
    };
    auto throwsOnFailure = Probe("b");
    throwsOnFailure->UserErrorCallback = [](const PlayFabError&, bool) {
        throw std::runtime_error("caller bug");
    };
    // The second command throws from two places, its error callback and its state observer, so
    // both calls need their own protection.
    throwsOnFailure->StateChanged = [](States) { throw std::logic_error("observer bug"); };
    service.Request(throwsOnSuccess);
    service.Request(throwsOnFailure);
    service.Request(Probe("c"));
    transport.Ok();
    EXPECT_EQ(throwsOnSuccess->GetState(), States::Done);
    transport.Fail(1000, "InvalidParams");
    EXPECT_EQ(throwsOnFailure->GetState(), States::Invalid);
    EXPECT_EQ(RunAll(), std::vector<std::string>{"c"});
    EXPECT_TRUE(log.Has(engine::LogLevel::Error, "caller bug"));
}

// A command whose Execute throws.
class Exploding : public PlayFabCommand {
  public:
    std::string_view ClassName() const override { return "Exploding"; }
    void Execute() override { throw std::runtime_error("boom"); }
};

// A throw while sending is handled like a failure from the backend, but without a retry. No answer
// and no timer step is needed: the next command is already out when the two requests return.
TEST_F(CommandQueue, ThrowInExecuteIsAFinalUnknownError) {
    auto command = std::make_shared<Exploding>();
    PlayFabError seen;
    // Starts as true, so the false checked below proves that the callback ran.
    bool retried = true;
    command->UserErrorCallback = [&](const PlayFabError& e, bool retry) {
        seen = e;
        retried = retry;
    };
    service.Request(command);
    service.Request(Probe("next"));
    EXPECT_EQ(seen.Error, PlayFabErrorCode::UnknownError);
    EXPECT_EQ(seen.ErrorMessage, "Exception was thrown during command execution");
    EXPECT_TRUE(seen.CustomData.has_value());
    EXPECT_FALSE(retried);
    EXPECT_EQ(command->GetState(), States::Invalid);
    EXPECT_EQ(Out(), "next");
}

// With neither an e-mail nor a user name there is no endpoint to call. The error comes on the next
// timer update, so a caller does not get its callback before Request has returned. Until then the
// command holds its place and "next" has to wait.
TEST_F(CommandQueue, CommandWithNothingToSendFailsOnALaterFrame) {
    auto login = std::make_shared<LoginWithPlayFab>();  // neither e-mail nor user name
    std::vector<std::string> seen;
    login->UserErrorCallback = [&](const PlayFabError& e, bool retry) {
        seen.push_back(std::string(ErrorCodeName(e.Error)) + (retry ? ":retry" : ":final"));
    };
    service.Request(login);
    service.Request(Probe("next"));
    EXPECT_TRUE(seen.empty()) << "completed inside Request";
    EXPECT_EQ(Out(), "-");
    Advance(0);
    EXPECT_EQ(seen, std::vector<std::string>{"InvalidParams:final"});
    EXPECT_EQ(Out(), "next");
    // Lists what went out in the whole test: the one call of "next", and nothing for the login.
    EXPECT_TRUE(transport.sent == std::vector<std::string>{"/CloudScript/ExecuteFunction"});
}

// The observer is told of each change after Init: Waiting when queued, Running when sent, Waiting
// again after the retryable failure, Running after the 2 s pause, and Done.
TEST_F(CommandQueue, StateObserverSeesEveryStep) {
    auto command = Probe("watched");
    std::vector<States> seen;
    command->StateChanged = [&](States s) { seen.push_back(s); };
    service.Request(command);
    transport.Fail(1287, "DataUpdateRateExceeded", 429);
    Advance(2);
    transport.Ok();
    EXPECT_EQ(seen, (std::vector<States>{States::Waiting, States::Running, States::Waiting,
                                         States::Running, States::Done}));
}

}  // namespace
}  // namespace backend::testing

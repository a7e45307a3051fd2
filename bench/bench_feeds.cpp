// Folding a routine chat's messages under their run cards, from the messages' facts.
//
// What each line times, at 1,000 and 10,000 messages (items are messages, so the per-message cost can
// be compared between the two sizes):
// - folded/routine chat: a card every third message: the user's message under the routine's name, the
//   run's output, then the card naming that output. Everything but the cards folds.
// - folded/missing messages: the same chat where every card names a message that isn't in the list
//   (a thread loaded in part), and every output is placed by the hub under a message that isn't either.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "VeltoKit/feeds/RunCardFold.h"

namespace {

using namespace velto::kit;

std::string numbered(char letter, long i) {
    std::string out(1, letter);
    out += std::to_string(i);
    return out;
}

std::vector<RunCardFold::Facts> routineChat(long messages, bool missing) {
    std::vector<RunCardFold::Facts> facts;
    facts.reserve(static_cast<std::size_t>(messages));
    for (long i = 0; static_cast<long>(facts.size()) < messages; ++i) {
        RunCardFold::Facts asked;
        asked.id = numbered('u', i);
        asked.chatId = "routine";
        asked.role = Message::Role::you;
        asked.sender = "Morning digest";
        facts.push_back(asked);

        RunCardFold::Facts output;
        output.id = numbered('o', i);
        output.chatId = "routine";
        if (missing) output.inCard = numbered('x', i);
        facts.push_back(output);

        RunCardFold::Facts card;
        card.id = numbered('c', i);
        card.chatId = "routine";
        card.cardReply = missing ? numbered('m', i) : output.id;
        card.cardRoutine = "Morning digest";
        facts.push_back(card);
    }
    facts.resize(static_cast<std::size_t>(messages));
    return facts;
}

void foldRoutineChat(benchmark::State& state, bool missing) {
    const auto facts = routineChat(state.range(0), missing);
    std::size_t folded = 0;
    for (auto _ : state) {
        auto map = RunCardFold::folded(facts);
        folded = map.size();
        benchmark::DoNotOptimize(map);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["folded"] = static_cast<double>(folded);
}

void BM_FoldedRoutineChat(benchmark::State& state) { foldRoutineChat(state, false); }
void BM_FoldedMissingMessages(benchmark::State& state) { foldRoutineChat(state, true); }

BENCHMARK(BM_FoldedRoutineChat)->Name("folded/routine chat")->Arg(1000)->Arg(10000);
BENCHMARK(BM_FoldedMissingMessages)->Name("folded/missing messages")->Arg(1000)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();

/*
 * Pins the sound that goes with each kind of alert, first for the kinds the rules know and then
 * for the chat alerts. Both tables should agree where a kind is in both, for example a failed
 * routine.
 */
#include "VeltoKit/chat/AlertSound.h"

#include <gtest/gtest.h>

namespace velto::kit {
namespace {

TEST(AlertSound, EveryAlertKindHasItsSound) {
    using Case = AlertRules::Kind::Case;
    const std::pair<Case, SoundKind::Value> rules[] = {
        {Case::question, SoundKind::question}, {Case::ask, SoundKind::question},
        {Case::approval, SoundKind::approval}, {Case::failed, SoundKind::failure},
        {Case::routineFailed, SoundKind::failure}, {Case::reply, SoundKind::report},
        {Case::handback, SoundKind::report},   {Case::result, SoundKind::report},
        {Case::note, SoundKind::report},
    };
    for (auto [kind, sound] : rules) EXPECT_EQ(soundKind(AlertRules::Kind::of(kind)), sound);
    using K = ChatAlert::Kind;
    const std::pair<K, SoundKind::Value> alerts[] = {
        {K::finished, SoundKind::report}, {K::failed, SoundKind::failure},   {K::question, SoundKind::question},
        {K::note, SoundKind::report},     {K::result, SoundKind::report},    {K::routineFailed, SoundKind::failure},
    };
    for (auto [kind, sound] : alerts) {
        // Only the kind is set, which shows that the sound does not depend on the chat, the bot or
        // the text.
        ChatAlert a;
        a.kind = kind;
        EXPECT_EQ(soundKind(a), sound);
    }
}

}  // namespace
}  // namespace velto::kit

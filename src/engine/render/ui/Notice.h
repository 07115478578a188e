#pragma once
// A short notice for the player: one line in a dark rounded box at the bottom
// of the screen, over everything (ad cards included), gone after
// "notice.seconds" (3) of game time. A newer notice takes the place of one
// still up. The program shows the platform's notices with it.
#include <string>

namespace engine {

class Engine;

void showNotice(Engine& engine, const std::string& text);

}  // namespace engine

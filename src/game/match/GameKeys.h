#pragma once
// The names the code and the scene data share: saved keys, tags, object names
// and animation parameters. A saved game from an earlier build reads back as
// long as these keys keep their meaning.
namespace game {

namespace keys {
inline constexpr const char* TotalCash = "TotalCash";
inline constexpr const char* scoreMax = "scoreMax";
inline constexpr const char* Sound = "Sound";
inline constexpr const char* Howplay = "Howplay";
inline constexpr const char* SelectPlayer = "SelectPlayer";
inline constexpr const char* FirstTime = "FirstTime";
inline constexpr const char* RibbonSelected = "RibbonSelected";
inline constexpr const char* BladeSelected = "BladeSelected";
// An addition to the sixteen: 1 shows the aim guide while drawing (0, the default, hides it).
inline constexpr const char* AimGuide = "AimGuide";
// Another addition: 1 turns off the picture's shake when the archer is hurt (0, the default, shakes).
inline constexpr const char* ShakeOff = "ShakeOff";
// "RibbonBuyed1".."RibbonBuyed4", "BladeBuyed1".."BladeBuyed4"
inline constexpr const char* RibbonBuyedPrefix = "RibbonBuyed";
inline constexpr const char* BladeBuyedPrefix = "BladeBuyed";
}  // namespace keys

namespace tags {
inline constexpr const char* playerbody = "playerbody";
inline constexpr const char* enamybody = "enamybody";
inline constexpr const char* tuong = "tuong";
inline constexpr const char* Shield = "Shield";
inline constexpr const char* enamurun = "enamurun";
inline constexpr const char* hp = "hp";
inline constexpr const char* dieall = "dieall";
inline constexpr const char* destroid = "destroid";
inline constexpr const char* analytics = "analytics";
}  // namespace tags

namespace names {
inline constexpr const char* Head = "Head";
inline constexpr const char* H = "H";
inline constexpr const char* CH = "CH";
inline constexpr const char* dead = "dead";
inline constexpr const char* Body = "Body";
inline constexpr const char* Canvas = "Canvas";
inline constexpr const char* Archy = "Archy";
inline constexpr const char* wall = "wall";
inline constexpr const char* hit = "hit";
inline constexpr const char* score = "score";
}  // namespace names

namespace params {
inline constexpr const char* Jump = "Jump";
inline constexpr const char* Sit = "Sit";
inline constexpr const char* hpl = "hpl";
inline constexpr const char* newBest = "newBest";
}  // namespace params

}  // namespace game

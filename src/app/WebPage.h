#pragma once
// The program as a web page: its command line comes from the page's address.
#include <string>
#include <vector>

namespace app {

// The query of an address ("?--seed=3&--autoplay=1") as program arguments:
// each '&'-separated item, '+' read as a space and %XX decoded, is one
// argument ("--seed=3"); empty items are skipped.
std::vector<std::string> argumentsFromQuery(const std::string& query);

// The page's arguments, with the page's file system's folders for the
// assets (/assets) and the saved state (/data, kept in IndexedDB) unless
// the address names its own.
std::vector<std::string> pageArguments();

// The run's exit status once it has ended, for the page's quiver.status().
void setPageExitStatus(int status);

}  // namespace app

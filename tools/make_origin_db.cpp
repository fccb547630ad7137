// Builds the initial store (origin.sqlite) from its schema script at build time.
// Usage: make_origin_db <schema.sql> <output.sqlite>

#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <schema.sql> <output.sqlite>\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream schema;
  schema << in.rdbuf();

  // Written beside the target and renamed, so an interrupted build never leaves half a database behind.
  const std::string output = argv[2];
  const std::string partial = output + ".partial";
  std::remove(partial.c_str());
  sqlite3* db = nullptr;
  if (sqlite3_open(partial.c_str(), &db) != SQLITE_OK) {
    std::fprintf(stderr, "cannot open %s: %s\n", partial.c_str(), sqlite3_errmsg(db));
    sqlite3_close(db);
    return 1;
  }
  char* error = nullptr;
  const std::string script = "BEGIN;\n" + schema.str() + "\nCOMMIT;";
  if (sqlite3_exec(db, script.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "schema failed: %s\n", error != nullptr ? error : "unknown error");
    sqlite3_free(error);
    sqlite3_close(db);
    std::remove(partial.c_str());
    return 1;
  }
  sqlite3_close(db);
  if (std::rename(partial.c_str(), output.c_str()) != 0) {
    std::perror("rename");
    return 1;
  }
  return 0;
}

/*
 * Checks a URL value type that parses strictly, hands out decoded parts, resolves relative links
 * and builds or extends query strings. Parsing returns an optional, so tests assert it holds a
 * value before reading parts. Text goes in encoded and the path and query items come out decoded,
 * while the query and the full text keep their escapes. Several tests send one result back through
 * the opposite function to show that nothing is lost.
 */
#include "Platform/Foundation/URL.h"

#include <gtest/gtest.h>

namespace {

using fnd::URL;
using Item = URL::QueryItem;

TEST(URL, ReadsEveryPart) {
  const auto url = URL::URLWithString(QStringLiteral("http://example.com:8080/a/b%20c.JPG/?x=1&y=%E4%B8%AD&z&w=#frag"));
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->scheme(), QStringLiteral("http"));
  EXPECT_EQ(url->host(), QStringLiteral("example.com"));
  EXPECT_EQ(url->port(), 8080);
  // The path is decoded and loses its trailing slash, so the last component is the file name and
  // not an empty string.
  EXPECT_EQ(url->path(), QStringLiteral("/a/b c.JPG"));
  EXPECT_EQ(url->lastPathComponent(), QStringLiteral("b c.JPG"));
  EXPECT_EQ(url->pathExtension(), QStringLiteral("JPG"));
  EXPECT_EQ(url->query(), QStringLiteral("x=1&y=%E4%B8%AD&z&w="));
  // A name without an equals sign has no value, while a name followed by a bare equals sign has an
  // empty one. Joining needs the difference to write each back as it was.
  EXPECT_EQ(url->queryItems(), (QList<Item>{{QStringLiteral("x"), QStringLiteral("1")},
                                            {QStringLiteral("y"), QStringLiteral("中")},
                                            {QStringLiteral("z"), std::nullopt},
                                            {QStringLiteral("w"), QString()}}));
  EXPECT_EQ(url->fragment(), QStringLiteral("frag"));
  EXPECT_FALSE(url->isFileURL());

  const auto bare = URL::URLWithString(QStringLiteral("mailto:someone@example.com"));
  ASSERT_TRUE(bare.has_value());
  EXPECT_FALSE(bare->port().has_value());
  EXPECT_FALSE(bare->query().has_value());
  EXPECT_FALSE(bare->fragment().has_value());
  // The text after the mailto scheme counts as the path, so its last dot yields an extension.
  EXPECT_EQ(bare->pathExtension(), QStringLiteral("com"));
  // The root is the exception to dropping the trailing slash, since removing it would leave no
  // path.
  EXPECT_EQ(URL::URLWithString(QStringLiteral("http://h/"))->path(), QStringLiteral("/"));
  // A leading dot marks a hidden name and does not start an extension.
  EXPECT_EQ(URL::URLWithString(QStringLiteral("http://h/.hidden"))->pathExtension(), QString());
}

TEST(URL, RefusesTextThatIsNotAUrl) {
  // Bad text is refused, not repaired: raw spaces and non-ASCII letters, broken or cut-off
  // escapes, a second hash, and a port above 65535.
  for (const char* text :
       {"", " ", "http://a b", "http://例子.com/", "http://x/é", "http://x/%zz", "http://x/%4", "a#b#c",
        "http://x:99999/", "http://x/a|b", "http://x/\"q\"", "http://x/{}", "http://x/\t"}) {
    EXPECT_FALSE(URL::URLWithString(QString::fromUtf8(text)).has_value()) << text;
  }
  EXPECT_TRUE(URL::URLWithString(QStringLiteral("relative/path?q=1")).has_value());
}

TEST(URL, KeepsItsTextAndResolvesAgainstABase) {
  // Without a base the relative text is the whole link, exactly as given.
  const QString text = QStringLiteral("HTTP://Example.COM/A%2fB.mp4?Sig=x%2B");
  const auto absolute = URL::URLWithString(text);
  ASSERT_TRUE(absolute.has_value());
  // Neither the capitals in scheme and host nor the lowercase hex in the escape are normalised, so
  // text that depends on its exact spelling survives.
  EXPECT_EQ(absolute->relativeString(), text);
  EXPECT_EQ(absolute->absoluteString(), text);
  EXPECT_FALSE(absolute->hasBase());

  const auto base = URL::URLWithString(QStringLiteral("http://h/a/b/"));
  const auto relative = URL::URLWithString(QStringLiteral("../c.png?q=1"), *base);
  ASSERT_TRUE(relative.has_value());
  EXPECT_EQ(relative->relativeString(), QStringLiteral("../c.png?q=1"));
  // The base path ends in a slash, so b is a directory; the two dots step out of it and leave
  // /a/c.png.
  EXPECT_EQ(relative->absoluteString(), QStringLiteral("http://h/a/c.png?q=1"));
  EXPECT_EQ(relative->host(), QStringLiteral("h"));
  EXPECT_EQ(relative->pathExtension(), QStringLiteral("png"));
  // Equality holds between a link resolved against a base and the same address given whole.
  EXPECT_EQ(*relative, *URL::URLWithString(QStringLiteral("http://h/a/c.png?q=1")));
}

TEST(URL, FileUrls) {
  const URL file = URL::fileURLWithPath(QStringLiteral("/tmp/a b/中.txt"));
  EXPECT_TRUE(file.isFileURL());
  EXPECT_EQ(file.path(), QStringLiteral("/tmp/a b/中.txt"));
  EXPECT_EQ(file.absoluteString(), QStringLiteral("file:///tmp/a%20b/%E4%B8%AD.txt"));
  const auto again = URL::URLWithString(file.absoluteString());
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE(again->isFileURL());
  EXPECT_EQ(again->path(), file.path());
}

TEST(URL, BuildSplitJoinAndAppendQueries) {
  const QList<Item> items{{QStringLiteral("a"), QStringLiteral("1&2=3")},
                          {QStringLiteral("b"), std::nullopt},
                          {QStringLiteral("c d"), QStringLiteral("中 +#%")}};
  const QString joined = URL::joinQuery(items);
  // Reserved characters inside a value are escaped so that splitting cannot mistake them for
  // separators. A space becomes %20 and a plus %2B, so the two stay distinct, and an item without
  // a value is written as its bare name.
  EXPECT_EQ(joined, QStringLiteral("a=1%262%3D3&b&c%20d=%E4%B8%AD%20%2B%23%25"));
  EXPECT_EQ(URL::splitQuery(joined), items);
  EXPECT_TRUE(URL::splitQuery(QString()).isEmpty());
  // A bad escape is kept as written, not lost.
  EXPECT_EQ(URL::splitQuery(QStringLiteral("text=%ZZ")),
            (QList<Item>{{QStringLiteral("text"), QStringLiteral("%ZZ")}}));

  // The path is given unencoded and build escapes it, so the space turns into %20 in the text and
  // reads back as a space.
  const auto built = URL::build({QStringLiteral("https"), QStringLiteral("example.com"), 8443, QStringLiteral("/p q/r"),
                                 items, QStringLiteral("top")});
  ASSERT_TRUE(built.has_value());
  EXPECT_EQ(built->absoluteString(), QStringLiteral("https://example.com:8443/p%20q/r?") + joined + "#top");
  EXPECT_EQ(built->queryItems(), items);
  EXPECT_EQ(built->path(), QStringLiteral("/p q/r"));

  EXPECT_EQ(URL::appendQuery(QStringLiteral("http://h/p"), QStringLiteral("a=1")), QStringLiteral("http://h/p?a=1"));
  // An existing query is extended with an ampersand where a bare address gets a question mark; an
  // empty addition leaves no dangling separator.
  EXPECT_EQ(URL::appendQuery(QStringLiteral("http://h/p?x=0"), QStringLiteral("a=1")),
            QStringLiteral("http://h/p?x=0&a=1"));
  EXPECT_EQ(URL::appendQuery(QStringLiteral("http://h/p"), QString()), QStringLiteral("http://h/p"));
}

}  // namespace

/*
 * Runs a local CloudStore and checks over real HTTP how it answers downloads with picture and
 * video-frame suffixes, and uploads past its size cap. The thumbnail tests put objects straight
 * into the store, fetch them through its download port and decode the reply, so sizes are judged
 * from the pixels returned and not from headers. The upload test starts a store of its own,
 * because the cap has to be in the options before the store is built.
 */
#include "standin/cloudstore/CloudStore.h"

#include "tests/Platform/Media/VideoFixtures.h"

#include <httplib.h>

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class CloudStoreThumbnails : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running against a store that never started. The
  // picture is twice as wide as it is high, so a square result can't come from plain scaling in
  // proportion.
  void SetUp() override {
    ASSERT_TRUE(store_.start());
    QImage picture(400, 200, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QBuffer buffer(&jpeg_);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG");
    store_.putObject("yunjianji", "p.jpg", jpeg_, "image/jpeg");
    store_.putObject("yunjianji", "v.mp4", "not really a video", "video/mp4");
  }

  // The port is asked for on each call, since it belongs to the running store. The result is empty
  // when the transport fails, so check it before reading the status.
  httplib::Result get(const std::string& target) {
    httplib::Client client("127.0.0.1", store_.downloadService("yunjianji").port());
    return client.Get(target);
  }

  standin::CloudStore store_{standin::CloudStore::Options{"AK", "SK", [] { return 0.0; }}};
  QByteArray jpeg_;
};

TEST_F(CloudStoreThumbnails, ImageSuffixesScaleAndCrop) {
  struct Case {
    std::string target;
    int width;
    int height;
  };
  // Mode 1 fills the box asked for and cuts off the rest: 400x200 becomes exactly 150x150. Mode 2
  // keeps the proportions: width 250 gives height 200 * 250 / 400 = 125. Without a suffix the
  // stored size comes back.
  for (const Case& c : {Case{"/p.jpg?imageView2/1/w/150/h/150", 150, 150}, Case{"/p.jpg?imageView2/2/w/250", 250, 125},
                        Case{"/p.jpg?imageView2/1/w/120/h/120", 120, 120}, Case{"/p.jpg", 400, 200}}) {
    SCOPED_TRACE(c.target);
    const auto res = get(c.target);
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "image/jpeg");
    const QImage image = QImage::fromData(QByteArray::fromStdString(res->body));
    EXPECT_EQ(image.width(), c.width);
    EXPECT_EQ(image.height(), c.height);
  }
}

TEST_F(CloudStoreThumbnails, VideoFirstFrameSuffixServesTheFrameAsAPicture) {
  QTemporaryDir folder;
  const QString clip = folder.filePath("clip.mp4");
  korrintest::video::writeClip(clip, {.size = {320, 240}, .seconds = 1.0});
  QFile file(clip);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  store_.putObject("yunjianji", "clip.mp4", file.readAll(), "video/mp4");

  struct Case {
    std::string target;
    QSize size;
    const char* contentType;
  };
  // With both sides given the 320x240 frame is cropped to the square, even when that means
  // enlarging it to 480. Width 160 alone gives height 240 * 160 / 320 = 120, and no size at all
  // keeps the frame's own.
  for (const Case& c : {Case{"/clip.mp4?vframe/jpg/offset/0/w/480/h/480", {480, 480}, "image/jpeg"},
                        Case{"/clip.mp4?vframe/jpg/offset/0/w/150/h/150", {150, 150}, "image/jpeg"},
                        Case{"/clip.mp4?vframe/jpg/offset/0/w/160", {160, 120}, "image/jpeg"},
                        Case{"/clip.mp4?vframe/png/offset/0", {320, 240}, "image/png"}}) {
    SCOPED_TRACE(c.target);
    const auto res = get(c.target);
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), c.contentType);
    const QImage still = QImage::fromData(QByteArray::fromStdString(res->body));
    EXPECT_EQ(still.size(), c.size);
    // A centred crop keeps the quadrants at the quarter points.
    EXPECT_EQ(korrintest::video::quadrantColours(still), "red green blue yellow");
  }
  // The clip itself is good, so each refusal comes from the suffix: an unsupported format, a
  // negative offset, too large a width, no offset, an offset that is not a number, an unknown
  // parameter.
  for (const char* bad : {"/clip.mp4?vframe/gif/offset/0", "/clip.mp4?vframe/jpg/offset/-1/w/100",
                          "/clip.mp4?vframe/jpg/offset/0/w/99999", "/clip.mp4?vframe/jpg/w/100",
                          "/clip.mp4?vframe/jpg/offset/nan", "/clip.mp4?vframe/jpg/offset/0/x/1"}) {
    EXPECT_EQ(get(bad)->status, 400) << bad;
  }
}

TEST_F(CloudStoreThumbnails, UnknownKeysAndUnprocessableObjectsAreRefused) {
  EXPECT_EQ(get("/missing.jpg")->status, 404);
  // The key exists, so this is 400 and not the 404 of a missing one: its bytes are no picture.
  EXPECT_EQ(get("/v.mp4?imageView2/1/w/150/h/150")->status, 400);
  // Sizes are checked numbers within the service's largest side.
  for (const char* path : {"/p.jpg?imageView2/1/w/100000/h/100000", "/p.jpg?imageView2/2/w/99999999999999999999",
                           "/p.jpg?imageView2/1/w/-5", "/p.jpg?imageView2/1/w/12abc", "/p.jpg?imageView2/2/w/0/h/0"}) {
    EXPECT_EQ(get(path)->status, 400) << path;
  }
  // The name and content type say video, but the bytes can't be decoded as one.
  EXPECT_EQ(get("/v.mp4?vframe/jpg/offset/0/w/480/h/480")->status, 400);
  httplib::Client client("127.0.0.1", store_.downloadService("yunjianji").port());
  const auto head = client.Head("/p.jpg");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_TRUE(head->body.empty());
}

}  // namespace

namespace {

TEST(CloudStoreUploads, AFormOverTheUploadCapIsRefusedInTheStoresShape) {
  standin::CloudStore::Options options{"AK", "SK", [] { return 0.0; }};
  options.maxUploadBytes = 64 * 1024;
  standin::CloudStore store(options);
  ASSERT_TRUE(store.start());
  httplib::Client client("127.0.0.1", store.uploadService().port());
  // The file alone is 65536 bytes, exactly the cap, so the token and the multipart framing take
  // the body over it.
  const httplib::MultipartFormDataItems form{{"token", "AK:sig:policy", "", ""},
                                             {"file", std::string(64 * 1024, 'x'), "big.jpg", "image/jpeg"}};
  const auto answer = client.Post("/", form);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 413);
  EXPECT_FALSE(QJsonDocument::fromJson(QByteArray::fromStdString(answer->body))["error"].toString().isEmpty());
  // Under the cap the same form reaches the store, which then judges the token.
  const httplib::MultipartFormDataItems small{{"token", "AK:sig:policy", "", ""},
                                              {"file", "x", "small.jpg", "image/jpeg"}};
  // The same token gets 401 here, which shows that the 413 above came from the size, decided
  // before the token was looked at.
  EXPECT_EQ(client.Post("/", small)->status, 401);
}

}  // namespace

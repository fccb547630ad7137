#pragma once

#include "Classes/shell/KRSkinViewController.h"

#include <QImage>
#include <QString>

#include <memory>

// The QR scanner, so far without its camera preview: it reads camera frames or album pictures handed to it, stops
// at the first QR code and resolves it. A scanned text is outside input: text that is not a web address is only
// shown (with an offer to copy it); an address is asked over plain web what it holds, and only the answers the
// service defines open a screen.
class KRQRViewController final : public KRSecondViewController {
 public:
  static constexpr int kRetUnwritten = 40001;
  static constexpr int kRetOthersPrivate = 20110;

  [[nodiscard]] bool isRunning() const { return running_; }
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void startRead() { running_ = true; }
  void stopRead() { running_ = false; }

  // A camera frame or a picture: the first QR code in it stops reading and is resolved. False when none was read.
  bool readImage(const QImage& image);
  void handleString(const QString& text);

 private:
  bool running_ = false;
};

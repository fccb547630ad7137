#include "Classes/media/audio/KRAudioHandler.h"

#include "Classes/shell/helpers/KRLogger.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/Foundation/Timer.h"
#include "Platform/Media/AacConverter.h"
#include "Platform/Media/AudioFile.h"
#include "Platform/Media/AudioPlayer.h"
#include "Platform/Media/AudioRecorder.h"
#include "Platform/Media/MediaSupport.h"
#include "Platform/UI/Controllers/AlertView.h"

#include <QFile>

#include <cmath>

namespace {

const QString kRecordFileName = QStringLiteral("audiotempfile");
const QString kConvertedFileName = QStringLiteral("converted.m4a");

fnd::Error audioError() { return fnd::Error{KRAudioErrorDomain, 0, {}}; }

QString describe(const std::optional<fnd::Error>& error) {
  if (!error) {
    return QStringLiteral("(null)");
  }
  return QStringLiteral("Error Domain=%1 Code=%2 \"%3\"")
      .arg(error->domain, QString::number(error->code), error->localizedDescription());
}

QString describe(const KRAudioHandler::Source& source) {
  if (const auto* url = std::get_if<QUrl>(&source)) {
    return url->toString();
  }
  if (const auto* path = std::get_if<QString>(&source)) {
    return *path;
  }
  if (const auto* data = std::get_if<QByteArray>(&source)) {
    return QStringLiteral("<%1 bytes>").arg(data->size());
  }
  return QStringLiteral("(null)");
}

QString convertedFilePath() { return fnd::Sandbox::temporaryPath() + QLatin1Char('/') + kConvertedFileName; }

}  // namespace

std::shared_ptr<KRAudioHandler> KRAudioHandler::sharedInstance() {
  // Lives as long as the process and is never torn down at exit, when the run loop and the notification
  // centre it works with may already be gone.
  static const auto* instance = [] {
    auto* handler = new std::shared_ptr<KRAudioHandler>(std::make_shared<KRAudioHandler>(Passkey{}));
    fnd::Device::setProximityMonitoringEnabled(false);
    (*handler)->observeProximity();
    return handler;
  }();
  return *instance;
}

KRAudioHandler::~KRAudioHandler() { fnd::NotificationCenter::defaultCenter().removeObserver(this); }

void KRAudioHandler::observeProximity() {
  auto& center = fnd::NotificationCenter::defaultCenter();
  center.removeObserver(this, fnd::Device::kProximityStateDidChangeNotification);
  center.addObserver(shared_from_this(), &KRAudioHandler::proximityChanged,
                     fnd::Device::kProximityStateDidChangeNotification);
}

const QString& KRAudioHandler::tempRecorderFilePath() {
  if (tempRecorderFilePath_.isEmpty()) {
    tempRecorderFilePath_ = fnd::Sandbox::temporaryPath() + QLatin1Char('/') + kRecordFileName;
  }
  return tempRecorderFilePath_;
}

QUrl KRAudioHandler::convertedPath() { return QUrl::fromLocalFile(convertedFilePath()); }

QUrl KRAudioHandler::recordedPath() { return QUrl::fromLocalFile(tempRecorderFilePath()); }

// ---- recording

void KRAudioHandler::startRecordingWithComplete(RecordCompleteBlock complete, RecordProgressBlock progress) {
  recorder_.reset();
  // A conversion still under way belongs to an earlier recording: its result must not reach this caller.
  if (audioConverter_) {
    audioConverter_->cancel();
    audioConverter_.reset();
  }
  dropPlayback();
  QFile::remove(tempRecorderFilePath());
  recordCompleteBlock_ = std::move(complete);
  recordProgressBlock_ = std::move(progress);
  const quint64 number = ++recordingNumber_;

  auto& session = media::AudioSession::shared();
  fnd::Error error;
  if (!session.setCategory(media::AudioCategory::Record, &error)) {
    recordFailed(QStringLiteral("audio session setcategory fail %1").arg(describe(error)), std::nullopt);
    return;
  }
  if (!session.setActive(true, &error)) {
    recordFailed(QStringLiteral("audio session setactive fail %1").arg(describe(error)), std::nullopt);
    return;
  }
  std::weak_ptr<KRAudioHandler> weak = weak_from_this();
  session.requestRecordPermission([weak, number](bool granted) {
    const auto self = weak.lock();
    if (!self || number != self->recordingNumber_) {
      return;  // cancelled or replaced while the question was open
    }
    if (granted) {
      self->beginRecorder();
      return;
    }
    auto alert = std::make_shared<ui::AlertView>(QString(), QStringLiteral("云笺集没有使用麦克风的权限"),
                                                 QStringLiteral("确定"));
    alert->show();
    self->recordFailed(QStringLiteral("requestRecordPermission fail"), std::nullopt);
  });
}

void KRAudioHandler::beginRecorder() {
  media::AudioRecorderSettings settings;
  settings.format = media::AudioFileFormat::AacM4a;
  settings.sampleRate = static_cast<int>(std::lround(sampleRate_));
  settings.channels = static_cast<int>(channels_);
  fnd::Error error;
  auto recorder = media::AudioRecorder::create(tempRecorderFilePath(), settings, &error);
  if (!recorder || !recorder->record(&error)) {
    // Without a running recorder no stop would ever come to report: the caller hears the platform's reason now.
    recordFailed(QStringLiteral("audio recorder fail %1").arg(describe(error)), error);
    return;
  }
  recorder_ = std::move(recorder);
}

void KRAudioHandler::recordFailed(const QString& line, const std::optional<fnd::Error>& platformError) {
  KRLOG(4, "UI", "%1", line);
  const auto complete = recordCompleteBlock_;
  if (complete) {
    complete(QString(), 0, platformError ? *platformError : audioError());
  }
}

void KRAudioHandler::stopRecording() {
  if (!recorder_) {
    return;
  }
  const auto recorder = std::move(recorder_);
  recorder_.reset();
  // A failed stop leaves no raw file, and the conversion then reports why.
  (void)recorder->stop();
  dropPlayback();
  auto converter = media::AacConverter::create(tempRecorderFilePath(), convertedFilePath());
  std::weak_ptr<KRAudioHandler> weak = weak_from_this();
  converter->onSuccess = [weak](const media::AudioEncodeResult&) {
    if (const auto self = weak.lock()) {
      self->converterDidFinish(std::nullopt);
    }
  };
  converter->onFailure = [weak](const fnd::Error& error) {
    if (const auto self = weak.lock()) {
      self->converterDidFinish(error);
    }
  };
  audioConverter_ = converter;
  converter->start();
}

void KRAudioHandler::converterDidFinish(const std::optional<fnd::Error>& error) {
  const auto complete = recordCompleteBlock_;
  if (error) {
    KRLOG(4, "UI", "converter fail with error %1", describe(error));
    if (complete) {
      complete(QString(), 0, error);
    }
    return;
  }
  KRLOG(8, "UI", "converter success");
  const QString path = convertedFilePath();
  fnd::Error probeError;
  const auto info = media::AudioFile::probe(path, &probeError);
  if (!info) {
    // The file just written cannot be read back: a failure, never a silent end of the recording.
    KRLOG(4, "UI", "converter fail with error %1", describe(probeError));
    if (complete) {
      complete(QString(), 0, probeError);
    }
    return;
  }
  if (complete) {
    complete(path, static_cast<qint64>(info->duration), std::nullopt);
  }
}

void KRAudioHandler::cancelRecording() {
  ++recordingNumber_;
  if (recorder_) {
    recorder_->cancel();
    recorder_.reset();
  }
}

// ---- playback

void KRAudioHandler::dropPlayback() {
  if (!isPlaying_) {
    return;
  }
  if (player_) {
    player_->stop();
  }
  isPlaying_ = false;
  stopProgressTimer();
  fnd::Device::setProximityMonitoringEnabled(false);
}

void KRAudioHandler::playAudio(const Source& source, PlayCompleteBlock complete, PlayProgressBlock progress) {
  playAudio(source, {}, std::move(complete), std::move(progress));
}

void KRAudioHandler::playAudio(const Source& source, PlayBeforeBlock before, PlayCompleteBlock complete,
                               PlayProgressBlock progress) {
  dropPlayback();
  const auto* url = std::get_if<QUrl>(&source);
  if (std::holds_alternative<std::monostate>(source) || (url != nullptr && url->isEmpty())) {
    return;
  }
  isPlaying_ = true;
  playBeforeBlock_ = std::move(before);
  playCompleteBlock_ = std::move(complete);
  playProgressBlock_ = std::move(progress);

  auto& session = media::AudioSession::shared();
  fnd::Error error;
  if (!session.setCategory(media::AudioCategory::Playback, &error)) {
    KRLOG(4, "UI", "audio session setcategory fail");
    playFailed(error);
    return;
  }
  if (!session.setActive(true, &error)) {
    KRLOG(4, "UI", "audio session setactive fail");
    playFailed(error);
    return;
  }

  player_.reset();
  std::shared_ptr<media::AudioPlayer> player;
  if (url != nullptr) {
    if (url->isLocalFile()) {
      player = media::AudioPlayer::fromFile(url->toLocalFile(), &error);
    } else {
      error = media::makeError(media::kErrorOpen, QStringLiteral("not a file URL: %1").arg(url->toString()));
    }
  } else if (const auto* path = std::get_if<QString>(&source)) {
    player = media::AudioPlayer::fromFile(*path, &error);
  } else if (const auto* data = std::get_if<QByteArray>(&source)) {
    player = media::AudioPlayer::fromData(*data, &error);
  }
  if (!player) {
    KRLOG(4, "UI", "audio player fail %1, filepath %2", describe(error), describe(source));
    playFailed(error);
    return;
  }
  player_ = player;
  ++playbackNumber_;

  if (playBeforeBlock_) {
    const auto beforeBlock = playBeforeBlock_;
    beforeBlock();
  }
  std::weak_ptr<KRAudioHandler> weak = weak_from_this();
  std::weak_ptr<media::AudioPlayer> weakPlayer = player;
  player->onFinished = [weak, weakPlayer](bool successfully) {
    const auto self = weak.lock();
    if (self && self->player_ && self->player_ == weakPlayer.lock()) {
      self->playerDidFinish(successfully);
    }
  };
  player->play();
  startProgressTimer();
  fnd::Device::setProximityMonitoringEnabled(true);
}

void KRAudioHandler::playFailed(const std::optional<fnd::Error>& error) {
  isPlaying_ = false;
  // Ticks of an earlier playback must not reach the caller whose clip never started.
  stopProgressTimer();
  const auto complete = playCompleteBlock_;
  if (complete) {
    complete(QString(), true, error);
  }
}

void KRAudioHandler::playerDidFinish(bool successfully) {
  fnd::Device::setProximityMonitoringEnabled(false);
  isPlaying_ = false;
  // After the end the position no longer moves: the caller hears it once more (a tile's ring follows it back),
  // and no tick wakes the phone twenty times a second until the next clip.
  stopProgressTimer();
  const auto player = player_;
  const quint64 playback = playbackNumber_;
  const auto complete = playCompleteBlock_;
  if (complete) {
    complete(player->url(), !successfully, std::nullopt);
  }
  const auto progress = playProgressBlock_;
  if (progress && playbackNumber_ == playback && player_ == player) {
    progress(static_cast<float>(player->currentTime()));
  }
}

void KRAudioHandler::stopPlayAudio() {
  if (!isPlaying_) {
    return;
  }
  const QString url = player_ ? player_->url() : QString();
  if (player_) {
    player_->stop();
  }
  fnd::Device::setProximityMonitoringEnabled(false);
  isPlaying_ = false;
  stopProgressTimer();
  const auto complete = playCompleteBlock_;
  if (complete) {
    complete(url, true, std::nullopt);
  }
}

void KRAudioHandler::startProgressTimer() {
  stopProgressTimer();
  std::weak_ptr<KRAudioHandler> weak = weak_from_this();
  progressTimer_ = fnd::Timer::scheduledTimer(kProgressInterval, true, [weak](fnd::Timer&) {
    const auto self = weak.lock();
    if (!self || !self->playProgressBlock_) {
      return;
    }
    const auto progress = self->playProgressBlock_;
    progress(self->player_ ? static_cast<float>(self->player_->currentTime()) : 0.0f);
  });
}

void KRAudioHandler::stopProgressTimer() {
  if (progressTimer_) {
    progressTimer_->invalidate();
    progressTimer_.reset();
  }
}

void KRAudioHandler::proximityChanged(const fnd::Notification&) {
  auto& session = media::AudioSession::shared();
  if (fnd::Device::proximityState()) {
    KRLOG(8, "UI", "proximity switch .Device is close to user");
    session.setCategory(media::AudioCategory::PlayAndRecord);
  } else {
    KRLOG(8, "UI", "proximity switch .Device is not close to user");
    session.setCategory(media::AudioCategory::Playback);
  }
}

// ---- interface sounds and the session

void KRAudioHandler::playAmbient(const QUrl& fileURL) {
  auto& session = media::AudioSession::shared();
  session.setCategory(media::AudioCategory::Ambient);
  session.setActive(true);
  ambientPlayer_ = fileURL.isLocalFile() ? media::AudioPlayer::fromFile(fileURL.toLocalFile()) : nullptr;
  if (ambientPlayer_) {
    ambientPlayer_->play();
  }
}

void KRAudioHandler::setAudioCategory(media::AudioCategory category) {
  media::AudioSession::shared().setCategory(category);
}

void KRAudioHandler::resetForTests() {
  ++recordingNumber_;
  recorder_.reset();
  if (audioConverter_) {
    audioConverter_->cancel();
    audioConverter_.reset();
  }
  if (player_) {
    player_->stop();
  }
  player_.reset();
  ambientPlayer_.reset();
  stopProgressTimer();
  isPlaying_ = false;
  recordCompleteBlock_ = {};
  recordProgressBlock_ = {};
  playBeforeBlock_ = {};
  playCompleteBlock_ = {};
  playProgressBlock_ = {};
  tempRecorderFilePath_.clear();
  sampleRate_ = 4000.0f;
  channels_ = 1;
  fnd::Device::setProximityMonitoringEnabled(false);
  observeProximity();
}

/*
 * Serves the camera's on-screen texts from a hash that is built on the first call and then kept
 * for the life of the program. The page counter text comes back with its %1 and %2 markers still
 * in place, to be filled afterwards.
 */
#include "Libraries/KRCamera/KRCameraStrings.h"

#include <QHash>

QString KRCameraText(const QString& key) {
  static const QHash<QString, QString> table{
      {QStringLiteral("general.error.title"), QStringLiteral("出错了")},
      {QStringLiteral("general.button.cancel"), QStringLiteral("取消")},
      {QStringLiteral("pickerimage.nopolicy"), QStringLiteral("请在系统的[设置]-[隐私]-[照片]中允许阿笺访问您的照片")},
      {QStringLiteral("pickerimage.nophoto"), QStringLiteral("相册里还没有照片")},
      // Page number, then page count.
      {QStringLiteral("pagecontrol.text"), QStringLiteral("%1 / %2")},
      {QStringLiteral("button.use"), QStringLiteral("使用")},
      {QStringLiteral("button.retake"), QStringLiteral("重拍")},
      {QStringLiteral("cropmode.title"), QStringLiteral("裁剪比例")},
      {QStringLiteral("cropmode.square"), QStringLiteral("正方形")},
  };
  return table.value(key, key);
}

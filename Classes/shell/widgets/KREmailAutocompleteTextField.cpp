/*
 * Completes the domain part of a mail address from an ordered list. setupAutocompleteTextField
 * loads the default domains and registers the field as its own completion source; from then on
 * completionForPrefix answers each request from the text alone. It returns only the characters
 * still missing, so an empty answer means there is nothing to add. The list can be replaced for
 * one field without touching the shared defaults.
 */
#include "Classes/shell/widgets/KREmailAutocompleteTextField.h"

// Built once, on the first call, and kept for the life of the program, so the returned reference
// stays valid. Each field copies it during setup.
const QStringList& KREmailAutocompleteTextField::defaultEmailDomains() {
  // The order decides what is proposed, so moving an entry changes results. "g" leads to
  // gmail.com, which stands before gmx.com, and "goo" leads to googlemail.com until "google."
  // leaves google.com as the first fit. A domain that begins another one hides it: "yahoo.com" is
  // already complete, and the longer yahoo.com.ar is proposed only once the next dot is typed.
  static const QStringList domains{
      QStringLiteral("qq.com"), QStringLiteral("gmail.com"), QStringLiteral("yahoo.com"),
      QStringLiteral("pku.edu.cn"), QStringLiteral("hotmail.com"), QStringLiteral("korrin.com"),
      QStringLiteral("163.com"), QStringLiteral("126.com"), QStringLiteral("sina.com"), QStringLiteral("aol.com"),
      QStringLiteral("att.net"), QStringLiteral("comcast.net"), QStringLiteral("facebook.com"),
      QStringLiteral("gmx.com"), QStringLiteral("googlemail.com"), QStringLiteral("google.com"),
      QStringLiteral("hotmail.co.uk"), QStringLiteral("mac.com"), QStringLiteral("me.com"),
      QStringLiteral("mail.com"), QStringLiteral("msn.com"), QStringLiteral("live.com"),
      QStringLiteral("sbcglobal.net"), QStringLiteral("verizon.net"), QStringLiteral("yahoo.co.uk"),
      QStringLiteral("email.com"), QStringLiteral("games.com"), QStringLiteral("gmx.net"),
      QStringLiteral("hush.com"), QStringLiteral("hushmail.com"), QStringLiteral("icloud.com"),
      QStringLiteral("inbox.com"), QStringLiteral("lavabit.com"), QStringLiteral("love.com"),
      QStringLiteral("outlook.com"), QStringLiteral("pobox.com"), QStringLiteral("rocketmail.com"),
      QStringLiteral("safe-mail.net"), QStringLiteral("wow.com"), QStringLiteral("ygm.com"),
      QStringLiteral("ymail.com"), QStringLiteral("zoho.com"), QStringLiteral("fastmail.fm"),
      QStringLiteral("yandex.com"), QStringLiteral("bellsouth.net"), QStringLiteral("charter.net"),
      QStringLiteral("cox.net"), QStringLiteral("earthlink.net"), QStringLiteral("juno.com"),
      QStringLiteral("btinternet.com"), QStringLiteral("virginmedia.com"), QStringLiteral("blueyonder.co.uk"),
      QStringLiteral("freeserve.co.uk"), QStringLiteral("live.co.uk"), QStringLiteral("ntlworld.com"),
      QStringLiteral("o2.co.uk"), QStringLiteral("orange.net"), QStringLiteral("sky.com"),
      QStringLiteral("talktalk.co.uk"), QStringLiteral("tiscali.co.uk"), QStringLiteral("virgin.net"),
      QStringLiteral("wanadoo.co.uk"), QStringLiteral("bt.com"), QStringLiteral("hotmail.fr"),
      QStringLiteral("live.fr"), QStringLiteral("laposte.net"), QStringLiteral("yahoo.fr"),
      QStringLiteral("wanadoo.fr"), QStringLiteral("orange.fr"), QStringLiteral("gmx.fr"), QStringLiteral("sfr.fr"),
      QStringLiteral("neuf.fr"), QStringLiteral("free.fr"), QStringLiteral("gmx.de"), QStringLiteral("hotmail.de"),
      QStringLiteral("live.de"), QStringLiteral("online.de"), QStringLiteral("t-online.de"),
      QStringLiteral("web.de"), QStringLiteral("yahoo.de"), QStringLiteral("libero.it"),
      QStringLiteral("virgilio.it"), QStringLiteral("hotmail.it"), QStringLiteral("aol.it"),
      QStringLiteral("tiscali.it"), QStringLiteral("alice.it"), QStringLiteral("live.it"),
      QStringLiteral("yahoo.it"), QStringLiteral("email.it"), QStringLiteral("tin.it"), QStringLiteral("poste.it"),
      QStringLiteral("teletu.it"), QStringLiteral("mail.ru"), QStringLiteral("rambler.ru"),
      QStringLiteral("yandex.ru"), QStringLiteral("ya.ru"), QStringLiteral("list.ru"), QStringLiteral("hotmail.be"),
      QStringLiteral("live.be"), QStringLiteral("skynet.be"), QStringLiteral("voo.be"),
      QStringLiteral("tvcablenet.be"), QStringLiteral("telenet.be"), QStringLiteral("hotmail.com.ar"),
      QStringLiteral("live.com.ar"), QStringLiteral("yahoo.com.ar"), QStringLiteral("fibertel.com.ar"),
      QStringLiteral("speedy.com.ar"), QStringLiteral("arnet.com.ar"), QStringLiteral("yahoo.com.mx"),
      QStringLiteral("live.com.mx"), QStringLiteral("hotmail.es"), QStringLiteral("hotmail.com.mx"),
      QStringLiteral("prodigy.net.mx"), QStringLiteral("yahoo.ca"), QStringLiteral("hotmail.ca"),
      QStringLiteral("bell.net"), QStringLiteral("shaw.ca"), QStringLiteral("sympatico.ca"),
      QStringLiteral("rogers.com"), QStringLiteral("yahoo.com.br"), QStringLiteral("hotmail.com.br"),
      QStringLiteral("outlook.com.br"), QStringLiteral("uol.com.br"), QStringLiteral("bol.com.br"),
      QStringLiteral("terra.com.br"), QStringLiteral("ig.com.br"), QStringLiteral("itelefonica.com.br"),
      QStringLiteral("r7.com"), QStringLiteral("zipmail.com.br"), QStringLiteral("globo.com"),
      QStringLiteral("globomail.com"), QStringLiteral("oi.com.br"), QStringLiteral("yahoo.com.tw"),
      QStringLiteral("yahoo.com.hk"), QStringLiteral("yahoo.co.jp"), QStringLiteral("yahoo.co.in"),
      QStringLiteral("rediffmail.com"), QStringLiteral("naver.com"), QStringLiteral("hanmail.net"),
      QStringLiteral("daum.net"), QStringLiteral("nate.com"), QStringLiteral("protonmail.com"),
      QStringLiteral("tutanota.com"), QStringLiteral("mail.yahoo.com"), QStringLiteral("yahoo.com.sg"),
      QStringLiteral("yahoo.com.au"), QStringLiteral("bigpond.com"), QStringLiteral("optusnet.com.au"),
      QStringLiteral("xtra.co.nz"), QStringLiteral("seznam.cz"), QStringLiteral("wp.pl"), QStringLiteral("onet.pl"),
      QStringLiteral("interia.pl"), QStringLiteral("sohu.com"), QStringLiteral("foxmail.com"),
      QStringLiteral("aliyun.com"), QStringLiteral("139.com")
  };
  return domains;
}

void KREmailAutocompleteTextField::setupAutocompleteTextField() {
  ui::AutocompleteTextField::setupAutocompleteTextField();
  // Overwrites whatever list the field had, so setEmailDomains takes lasting effect only when
  // called after this setup.
  emailDomains_ = defaultEmailDomains();
  // Needs a shared pointer to the field, which does not exist yet while the constructor runs, so
  // this step cannot move there.
  setAutocompleteDataSource(std::static_pointer_cast<KREmailAutocompleteTextField>(sharedView()));
}

QString KREmailAutocompleteTextField::completionForPrefix(ui::AutocompleteTextField& /*textField*/,
                                                          const QString& prefix, bool ignoreCase) {
  // Empty parts are kept: "ann@" splits into "ann" and "", which is enough to go on, while "ann"
  // gives one part and "a@b@c" three, and both are turned down. The part before the at-sign is not
  // examined, so "@gm" is completed too.
  const QStringList parts = prefix.split(QLatin1Char('@'));
  // The test for an empty list also protects the call to first() below, which requires at least
  // one entry.
  if (parts.size() != 2 || emailDomains_.isEmpty()) {
    return {};
  }
  const QString& typed = parts.at(1);
  if (typed.isEmpty()) {
    // With the default list, "ann@" is answered with the whole of qq.com.
    return emailDomains_.first();
  }
  // The default domains are in lower case, so "ann@GM" finds gmail.com only when case is ignored;
  // the answer is then "ail.com" and the typed capitals are not corrected.
  const Qt::CaseSensitivity cs = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
  for (const QString& domain : emailDomains_) {
    // The scan stops at the first fit. For "gmx" it passes gmail.com and answers ".com" from
    // gmx.com, never reaching gmx.net. A domain typed in full gives an empty rest, the same as no
    // match.
    if (domain.startsWith(typed, cs)) {
      // The rest after what was typed, in the domain's own letter case.
      return domain.mid(typed.size());
    }
  }
  return {};
}

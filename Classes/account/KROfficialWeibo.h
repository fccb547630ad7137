#pragma once

#include <QString>

// The program's official account on the microblog ("sina"): the signed-in microblog user follows it, and on
// request recommends the program in a post of its own. Main thread only.
namespace KROfficialWeibo {

// The post's text: the recommendation, a space and the download page.
[[nodiscard]] QString recommendationText();
// The post's picture on the program's public object store.
[[nodiscard]] QString recommendationImageURL();

// Follows the account the social client's keys offer for "sina" (nothing when they offer none); once the follow answers 200 and `post` is set,
// posts the recommendation there (no presenting screen; its answer is not awaited).
void followOfficalWeiboWithPost(bool post);

}  // namespace KROfficialWeibo

// The main window's close query.
#include "QMVEditorLinks.h"
#include "ShutdownFunction.h"

#include "KyFormCloseQuery.h"

namespace {

// Sets a flag for the life of the object, also when the shut-down throws.
class SetWhile {
public:
    explicit SetWhile(bool& flag) : flag(flag) { flag = true; }
    ~SetWhile() { flag = false; }
    SetWhile(const SetWhile&) = delete;
    SetWhile& operator=(const SetWhile&) = delete;

private:
    bool& flag;
};

}  // namespace

bool KyCloseQuery::FormCloseQuery()
{
    if (agreed) return true;
    if (asking) return false;
    const SetWhile query(asking);
    if (shutdown)
        agreed = shutdown();
    else if (const std::function<bool()>& links = QMVGetEditorLinks().shutdown)
        agreed = links();
    else
        agreed = QMVShutdown();
    return agreed;
}

#include "app/qvlApp.h"
#include "app/qvl_huge_pages.h"
#include "app/qvl_stop.h"
#include "core/qvl_kept_memory.h"

int main(int argc, char** argv)
{
    qvl_huge_pages::ask_for_them(argv);
    qvl_kept_memory::keep();
    // A stop may come at any moment from here on.
    qvl_stop::take_signals();
    qvl_stop::end_process(app_main(argc, argv));
}

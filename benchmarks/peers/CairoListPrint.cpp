// The list printing benchmark's outside peer, a program of its own so that
// it runs as kqclient does: a fresh process each time, paying its own
// start-up, its libraries' loading and fontconfig's first look-up.
//   kq_cairo_list_print STORE PDF: reads the table "Rows" (Name, Number) of
//     the SQLite file STORE in record order and draws each page into PDF
//     with Cairo as the list form prints it: the header's two titles in bold
//     and the rule under them, then a line of the name and the number per
//     record, on A4 within the printer's margins.
//   kq_cairo_list_print STORE: only starts as the printing run does and
//     ends: both runs open the store, prepare the reading and load
//     fontconfig's configuration and font lists, as kqclient loads them
//     when it starts, in its run that prints as in its run that does not.
// Exit status 0 when the file was written (or the store opened).
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>

namespace {

// A4 in points, the printer's margins and the form's areas (header to 24,
// detail 20 high).
constexpr double kPaperWidth = 595;
constexpr double kPaperHeight = 842;
constexpr double kMargin = 14;
constexpr double kHeaderHeight = 24;
constexpr double kDetailHeight = 20;

bool DrawPages(sqlite3_stmt* select, const char* pdf)
{
    cairo_surface_t* surface = cairo_pdf_surface_create(pdf, kPaperWidth, kPaperHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_line_width(cr, 1);
    const double bottom = kPaperHeight - kMargin;
    double y = bottom;
    bool first = true;
    while (sqlite3_step(select) == SQLITE_ROW) {
        if (y + kDetailHeight > bottom) {
            if (!first)
                cairo_show_page(cr);
            first = false;
            cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
            cairo_set_font_size(cr, 12);
            cairo_move_to(cr, kMargin + 8, kMargin + 17);
            cairo_show_text(cr, "Name");
            cairo_move_to(cr, kMargin + 210, kMargin + 17);
            cairo_show_text(cr, "Number");
            cairo_move_to(cr, kMargin + 4, kMargin + 22.5);
            cairo_line_to(cr, kMargin + 384, kMargin + 22.5);
            cairo_stroke(cr);
            cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
            y = kMargin + kHeaderHeight;
        }
        const std::string name(reinterpret_cast<const char*>(sqlite3_column_blob(select, 0)),
            size_t(sqlite3_column_bytes(select, 0)));
        cairo_move_to(cr, kMargin + 8, y + 15);
        cairo_show_text(cr, name.c_str());
        cairo_move_to(cr, kMargin + 210, y + 15);
        cairo_show_text(cr, std::to_string(sqlite3_column_int(select, 1)).c_str());
        y += kDetailHeight;
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const bool good = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return good;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: kq_cairo_list_print STORE [PDF]\n");
        return 2;
    }
    if (!FcInit()) {
        std::fprintf(stderr, "kq_cairo_list_print: fontconfig did not start\n");
        return 1;
    }
    sqlite3* db = nullptr;
    sqlite3_stmt* select = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK
        || sqlite3_prepare_v2(db, "SELECT \"Name\", \"Number\" FROM \"Rows\" ORDER BY \"kq_record\"", -1, &select,
               nullptr)
            != SQLITE_OK) {
        std::fprintf(stderr, "kq_cairo_list_print: the store did not open: %s\n", sqlite3_errmsg(db));
        sqlite3_close(db);
        return 1;
    }
    const bool good = argc == 2 || DrawPages(select, argv[2]);
    sqlite3_finalize(select);
    sqlite3_close(db);
    if (!good)
        std::fprintf(stderr, "kq_cairo_list_print: Cairo did not write %s\n", argv[2]);
    return good ? 0 : 1;
}

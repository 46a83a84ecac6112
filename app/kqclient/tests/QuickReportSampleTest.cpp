// Quick reports run from methods in the built kqclient against the built
// kqserver serving the sample's orders: an offscreen report area over
// [Orders], sorted by customer with a break per customer, the total summed
// in one column and averaged in another, run into a text file (read back
// by Python's csv module and LibreOffice Calc), into HTML pages (lxml,
// xmllint and a screenshot by headless Chromium), and onto the printer
// (a PDF checked by qpdf and pdftotext); and a cross table of the
// customers by city; a report on the customers with a column of their
// orders, which runs over the orders; a column of pictures and a header
// picture printed. Every subtotal, the count of detail lines of each
// customer, the grand total and every cross-table cell equal what SQLite's
// GROUP BY gives over the server's store. The documents go into BLOBs and
// back in the document file's bytes, and run again to the same files.
#include "app/kqclient/tests/ServedSampleTest.h"
#include "app/kqclient/tests/TestPluginSample.h"
#include "report/CQR_Data_Ref.h"
#include "report/CQR_Document.h"
#include "report/tests/OldReportFiles.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace quick_report_sample_test {

const char* const kReportStructure = R"(
method "Report check"
    Select all records([Orders])
    $area:=New report area
    Set report table($area;3)
    Insert report column($area;1;"[Orders]Customer")
    Insert report column($area;2;"[Orders]Total")
    Insert report column($area;3;"[Orders]Total")
    Longint array(aRptSorts;1)
    aRptSorts{1}:=1
    Set report sorts($area;aRptSorts)
    Set report cell value($area;1;1;"Customer")
    Set report cell value($area;2;1;"Sum")
    Set report column info($area;3;"Average";"[Orders]Total";False;-1;False;"")
    Get report column info($area;3;$title;$source;$hidden;$width;$repeated;$format)
    Show alert("Info: "+$title+" "+$source+" "+Value to text($hidden)+" "+Value to text($repeated)+" "+Value to text(Find report column($area;"[Orders]Total"))+" "+Value to text(Find report column($area;"[Orders]Paid")))
    Set report cell value($area;1;3;"Total #")
    Set report cell value($area;1;-3;"All")
    Set report cell value($area;2;3;1)
    Set report cell value($area;3;3;2)
    Set report cell value($area;2;-3;1)
    Set report cell value($area;3;-3;2)
    Set report destination($area;2;Temporary folder+"orders-report.txt")
    Run report($area)
    $first:=OK
    Set report destination($area;5;Temporary folder+"orders-report.html")
    Run report($area)
    $html:=OK
    Get report destination($area;$kind;$where)
    $builtIn:=Report template($area)
    Set report destination($area;5;Temporary folder+"orders-custom.html")
    $page:="<html><body><table class=custom><!--#RIRIRow--><tr>"
    $page:=$page+"<!--#RIRICol;2--><td class=sum><!--#RIRIData--></td><!--/#RIRICol-->"
    $page:=$page+"<!--#riricol--><td><!--#RIRIData--></td><!--/#RIRICol-->"
    $page:=$page+"<!--#RIRICol;9--><td>none</td><!--/#RIRICol-->"
    $page:=$page+"</tr><!--/#RIRIRow--></table></body></html>"
    Set report template($area;$page)
    Run report($area)
    $custom:=OK
    Report to BLOB($area;$kept)
    $third:=New report area
    BLOB to report($third;$kept)
    Get report destination($third;$thirdKind;$thirdWhere)
    Show alert("Html: "+Value to text($html)+" "+Value to text($kind)+" "+Value to text($custom)+" "+Value to text(OK)+" "+Value to text($thirdKind)+" "+Value to text(Texts are equal(Report template($third);Report template($area))))
    Show alert("Where: "+$where)
    Show alert("Lengths: "+Value to text(Text length($builtIn))+" "+Value to text(Text length(Report template($third))))
    Delete report area($third)
    Report to BLOB($area;$blob)
    $second:=New report area
    BLOB to report($second;$blob)
    $loaded:=OK
    Set report destination($second;2;Temporary folder+"orders-again.txt")
    Run report($second)
    Show alert("Report: "+Value to text($first)+" "+Value to text($loaded)+" "+Value to text(OK)+" "+Value to text(Count report columns($second))+" "+Value to text(Report table($second)))
    Delete report area($area)
    Delete report area($second)
    $breaks:=New report area
    Set report table($breaks;3)
    Insert report column($breaks;1;"[Orders]Customer")
    Insert report column($breaks;2;"[Orders]Total")
    Set report sorts($breaks;aRptSorts)
    Set report row hidden($breaks;-2;True)
    Set report row hidden($breaks;-1;True)
    Set report cell value($breaks;2;3;"#|##S|##c|##q|##9|##1")
    Set report cell value($breaks;2;-3;16)
    Insert report column($breaks;3;"[Orders]Total*2")
    Set report cell value($breaks;3;-3;1)
    Set report destination($breaks;2;Temporary folder+"orders-breaks.txt")
    Run report($breaks)
    Show alert("Breaks: "+Value to text(OK)+" "+Value to text(Is report row hidden($breaks;-2))+" "+Value to text(Count report columns($breaks)))
    Set report destination($breaks;2;"orders-bare.txt")
    Run report($breaks)
    Get report destination($breaks;$kind;$where)
    Show alert("Bare: "+Value to text($kind)+" "+$where)
    Report to BLOB($breaks;$kept)
    $copy:=New report area
    BLOB to report($copy;$kept)
    $copied:=OK
    Set report destination($copy;2;Temporary folder+"orders-breaks-copy.txt")
    Run report($copy)
    Show alert("Copy: "+Value to text($copied)+" "+Value to text(OK))
    Set report selection($copy;1;2;3;3)
    Get report selection($copy;$l1;$t1;$r1;$b1)
    Set report selection($copy;0;9)
    Get report selection($copy;$l2;$t2)
    Set report kind($copy;2)
    Get report selection($copy;$l3;$t3;$r3;$b3)
    Set report selection($copy;2;1;3;2)
    Get report selection($copy;$l4;$t4;$r4;$b4)
    Set report selection($copy;3;3)
    Get report selection($copy;$l5;$t5;$r5;$b5)
    Set report selection($copy;1;1;4;1)
    Get report selection($copy;$l6;$t6)
    $sel:=Value to text($l1)+","+Value to text($t1)+","+Value to text($r1)+","+Value to text($b1)+" "+Value to text($l2)+","+Value to text($t2)
    $sel:=$sel+" "+Value to text($l3)+","+Value to text($t3)+","+Value to text($r3)+","+Value to text($b3)
    $sel:=$sel+" "+Value to text($l4)+","+Value to text($t4)+","+Value to text($r4)+","+Value to text($b4)
    $sel:=$sel+" "+Value to text($l5)+","+Value to text($t5)+","+Value to text($r5)+","+Value to text($b5)+" "+Value to text($l6)+","+Value to text($t6)
    Show alert("Selection: "+$sel)
    Delete report area($copy)
    Delete report area($breaks)
end method

method "Report chunks"
    Select all records([Customers])
    Selection to arrays([Customers]Name;aChunkNames)
    $made:=0
    While($made<300)
        For($k;1;Array size(aChunkNames))
            Prepare new record([Orders])
            [Orders]Customer:=aChunkNames{$k}
            [Orders]Total:=$made+0.25
            Save record([Orders])
            $made:=$made+1
        End for
    End while
    Select all records([Orders])
    $area:=New report area
    Set report table($area;3)
    Insert report column($area;1;"[Orders]Customer")
    Insert report column($area;2;"[Orders]Total")
    Insert report column($area;3;"[Orders]Total")
    Longint array(aRptSorts;1)
    aRptSorts{1}:=1
    Set report sorts($area;aRptSorts)
    Set report cell value($area;1;1;"Customer")
    Set report cell value($area;2;1;"Sum")
    Set report column info($area;3;"Average";"[Orders]Total";False;-1;False;"")
    Set report cell value($area;1;3;"Total #")
    Set report cell value($area;1;-3;"All")
    Set report cell value($area;2;3;1)
    Set report cell value($area;3;3;2)
    Set report cell value($area;2;-3;1)
    Set report cell value($area;3;-3;2)
    Set report destination($area;2;Temporary folder+"orders-chunked.txt")
    Run report($area)
    $chunked:=OK
    Insert report column($area;4;"[Orders]Total*1")
    Set report column info($area;4;"Formula";"[Orders]Total*1";True;-1;False;"")
    Set report destination($area;2;Temporary folder+"orders-loaded.txt")
    Run report($area)
    Show alert("Chunks: "+Value to text($chunked)+" "+Value to text(OK)+" "+Value to text(Records in selection([Orders])))
    Delete report area($area)
end method

method "Report stored"
    Select all records([Orders])
    $area:=New report area
    Set report table($area;3)
    Insert report column($area;1;"[Orders]Customer")
    Insert report column($area;2;"[Orders]Total")
    Set report destination($area;1;"")
    Report to BLOB($area;$blob)
    Delete report area($area)
    BLOB to document(Temporary folder+"stored.kqr";$blob)
    Quick report([Orders];Temporary folder+"stored.kqr";False;False;False;*)
    $starred:=OK
    Quick report([Orders];Temporary folder+"stored.kqr")
    Show alert("Stored: "+Value to text($starred)+" "+Value to text(OK))
end method

method "Catch report format error"
    vReportError:=ERROR
end method

method "Report formats"
    $area:=New report area
    Set report table($area;3)
    Insert report column($area;1;"[Orders]Customer")
    Insert report column($area;2;"[Orders]Total")
    Set report text property($area;1;1;3;1)
    Set report text property($area;2;2;6;0xFF0000)
    Set report text property($area;2;2;7;3)
    Set report text property($area;1;-4;2;14)
    Set report borders($area;2;2;15;2;0x00FF00)
    Report to BLOB($area;$blob)
    $copy:=New report area
    BLOB to report($copy;$blob)
    Get report borders($copy;2;2;4;$line;$colour)
    Get report borders($copy;2;2;16;$inner)
    Show alert("Formats: "+Value to text(Report text property($copy;1;1;3))+" "+Value to text(Report text property($copy;1;1;4))+" "+Value to text(Report text property($copy;2;2;6))+" "+Value to text(Report text property($copy;2;2;7))+" "+Value to text(Report text property($copy;1;-4;2))+" "+Value to text($line)+" "+Value to text($colour)+" "+Value to text($inner)+" "+Value to text(Report window($copy)))
    Install error handler("Catch report format error")
    vReportError:=0
    Set report text property($area;2;2;7;5)
    $alignment:=vReportError
    vReportError:=0
    Set report borders($area;2;2;64;1)
    $set:=vReportError
    vReportError:=0
    $none:=Report text property($area;3;1;2)
    Show alert("Format errors: "+Value to text($alignment)+" "+Value to text(Report text property($area;2;2;7))+" "+Value to text($set)+" "+Value to text(vReportError)+" "+Value to text($none))
    vReportError:=0
    vReportError:=0
    Insert report column($area;3;Char(34)+"open")
    $noSource:=vReportError
    vReportError:=0
    Insert report column($area;3;"")
    Show alert("Source errors: "+Value to text($noSource)+" "+Value to text(vReportError)+" "+Value to text(Count report columns($area)))
    vReportError:=0
    Set report title($area;0;"Orders")
    Set report subtitle($area;0;"")
    Set report first column text($area;"Left")
    Set report first row text(12345;"Passed over")
    Set report header options($area;5)
    $silent:=vReportError
    Set report total options($area;64)
    $options:=vReportError
    Set report row value($area;1;77)
    Get report row value($area;1;$rowValue)
    vReportError:=0
    Set report row value($area;9;1)
    $rowError:=vReportError
    Set report area property($area;3;42)
    Set report document property($area;2;-7)
    vReportError:=0
    $badProperty:=Report area property($area;8)
    $propertyError:=vReportError
    Set report cell value($area;2;1;"Sum")
    Get report cell info($area;2;1;$flag;$cellText)
    vReportError:=0
    Run report command($area;1)
    $commandError:=vReportError
    $commandTitle:="x"
    $status:=Report command status($area;5;$commandTitle)
    vReportError:=0
    $badStatus:=Report command status($area;3007)
    Set report template($area;"<P>kept</P>")
    Set report destination($area;5;"")
    Show alert("Area template: "+Report template($area))
    Show alert("Area values: "+Value to text($silent)+" "+Value to text($options)+" "+Value to text($rowValue)+" "+Value to text($rowError)+" "+Value to text(Report area property($area;3))+" "+Value to text(Report document property($area;2))+" "+Value to text($badProperty)+" "+Value to text($propertyError)+" "+$cellText+" "+Value to text($flag)+" "+Value to text($commandError)+" "+Value to text($status)+" ["+$commandTitle+"] "+Value to text($badStatus)+" "+Value to text(vReportError))
    vReportError:=0
    Set report area text(0;"module")
    $moduleError:=vReportError
    Set report area text($area;"area")
    $areaError:=vReportError
    Set report area text(12345;"none")
    Show alert("Area texts: "+Value to text($moduleError)+" "+Value to text($areaError)+" "+Value to text(vReportError))
    Install error handler("")
    Delete report area($copy)
    Delete report area($area)
end method

method "Report print"
    Select all records([Orders])
    $print:=New report area
    Set report table($print;3)
    Insert report column($print;1;"[Orders]Customer")
    Insert report column($print;2;"[Orders]Total")
    Insert report column($print;3;"[Orders]Total")
    Longint array(aRptSorts;1)
    aRptSorts{1}:=1
    Set report sorts($print;aRptSorts)
    Set report cell value($print;1;1;"Customer")
    Set report cell value($print;2;1;"Sum")
    Set report cell value($print;3;1;"Average")
    Set report cell value($print;1;3;"Total #")
    Set report cell value($print;1;-3;"All")
    Set report cell value($print;2;3;1)
    Set report cell value($print;3;3;2)
    Set report cell value($print;2;-3;1)
    Set report cell value($print;3;-3;2)
    Read picture file(Temporary folder+"band.png";$band)
    $bandRead:=OK
    Set report header and footer($print;1;"Orders by customer";"";"Page #p";24;$band;2)
    Set report header and footer($print;2;"Korvana";"";"End of page #P";20;$none;1)
    Get report header and footer($print;2;$left;$centre;$right;$height;$picture;$mode)
    Show alert("Footer: "+$left+"|"+$centre+"|"+$right+"|"+Value to text($height)+"|"+Value to text(Picture size($picture))+"|"+Value to text($mode))
    Report to BLOB($print;$printBlob)
    $printCopy:=New report area
    BLOB to report($printCopy;$printBlob)
    Get report header and footer($printCopy;1;$left;$centre;$right;$height;$picture;$mode)
    Show alert("Header picture: "+Value to text($bandRead)+" "+Value to text(Picture size($band)>100)+" "+Value to text(Picture size($picture)=Picture size($band))+" "+Value to text($mode))
    Delete report area($printCopy)
    Set report destination($print;2;Temporary folder+"orders-printed.txt")
    Run report($print)
    $text:=OK
    Set report destination($print;1;"*")
    Run report($print)
    Show alert("Printed: "+Value to text($text)+" "+Value to text(OK))
    Delete report area($print)
end method

method "Report cross"
    Set automatic relations(True;False)
    Select all records([Orders])
    $cross:=New report area
    Set report kind($cross;2)
    Set report table($cross;3)
    Set report column info($cross;1;"City";"[Customers]City";False;-1;False;"")
    Set report column info($cross;2;"Customer";"[Orders]Customer";False;-1;False;"")
    Set report column info($cross;3;"Total";"[Orders]Total";False;-1;False;"")
    Set report cell value($cross;2;2;1)
    Set report cell value($cross;3;2;1)
    Set report cell value($cross;3;1;"All cities")
    Set report cell value($cross;2;3;1)
    Set report cell value($cross;1;3;"All customers")
    Longint array(aRptSorts;2)
    aRptSorts{1}:=2
    aRptSorts{2}:=1
    Set report sorts($cross;aRptSorts)
    Set report destination($cross;2;Temporary folder+"orders-cross.txt")
    Run report($cross)
    Show alert("Cross: "+Value to text(OK)+" "+Value to text(Report kind($cross))+" "+Value to text(Count report columns($cross)))
    Set report destination($cross;4;"")
    Run report($cross)
    $graphed:=OK
    Get report destination($cross;$graphKind;$graphWhere)
    Report to BLOB($cross;$graphBlob)
    $graphCopy:=New report area
    BLOB to report($graphCopy;$graphBlob)
    Get report destination($graphCopy;$copyKind;$copyWhere)
    Delete report area($graphCopy)
    Delete report area($cross)
    $list:=New report area
    Set report table($list;3)
    Insert report column($list;1;"[Orders]Customer")
    Insert report column($list;2;"[Orders]Total")
    Set report destination($list;4;"")
    Run report($list)
    $unsorted:=OK
    Longint array(aRptSorts;1)
    aRptSorts{1}:=1
    Set report sorts($list;aRptSorts)
    Run report($list)
    $unsummed:=OK
    Set report cell value($list;2;3;1)
    Run report($list)
    Show alert("Graph: "+Value to text($graphed)+" "+Value to text($graphKind)+" "+Value to text($copyKind)+" "+Value to text($unsorted)+" "+Value to text($unsummed)+" "+Value to text(OK))
    Delete report area($list)
end method

method "Report pictures"
    Select all records([Orders])
    Get picture resource(1000;vLogo)
    $pictures:=New report area
    Set report table($pictures;3)
    Insert report column($pictures;1;"[Orders]Customer")
    Insert report column($pictures;2;"vLogo")
    Set report header and footer($pictures;1;"Pictures";"";"";20;$none;1)
    Set report destination($pictures;1;"*")
    Run report($pictures)
    $printed:=OK
    Set report destination($pictures;2;Temporary folder+"pictures.txt")
    Run report($pictures)
    $text:=OK
    Set report destination($pictures;5;Temporary folder+"pictures.html")
    Run report($pictures)
    Show alert("Pictures printed: "+Value to text($printed)+" "+Value to text(Picture size(vLogo)>0)+" "+Value to text($text)+" "+Value to text(OK))
    Delete report area($pictures)
end method

method "Report master"
    Set automatic relations(True;True)
    Select all records([Customers])
    $master:=New report area
    Set report table($master;1)
    Insert report column($master;1;"[Customers]Name")
    Insert report column($master;2;"[Orders]Total")
    Set report destination($master;2;Temporary folder+"orders-master.txt")
    Run report($master)
    $ran:=OK
    $orders:=Records in selection([Orders])
    Set automatic relations(False;False)
    Select all records([Customers])
    Set report destination($master;2;Temporary folder+"orders-manual.txt")
    Run report($master)
    Show alert("Master: "+Value to text($ran)+" "+Value to text(OK)+" "+Value to text($orders)+" "+Value to text(Records in selection([Customers])))
    Delete report area($master)
end method

method "Catch sylk error"
    vSylkError:=ERROR
end method

method "Sylk first"
    $area:=New report area
    Install error handler("Catch sylk error")
    vSylkError:=0
    Set report destination($area;3;"")
    Install error handler("")
    Get report destination($area;$kind;$where)
    Show alert("Without Gridwell: "+Value to text(vSylkError)+" "+Value to text($kind))
    Delete report area($area)
end method

method "Report sylk"
    Select all records([Orders])
    $area:=New report area
    Set report table($area;3)
    Insert report column($area;1;"[Orders]Customer")
    Insert report column($area;2;"[Orders]Total")
    Insert report column($area;3;"[Orders]Total")
    Longint array(aRptSorts;1)
    aRptSorts{1}:=1
    Set report sorts($area;aRptSorts)
    Set report cell value($area;1;1;"Customer")
    Set report cell value($area;2;1;"Sum")
    Set report cell value($area;3;1;"Average")
    Set report cell value($area;1;3;"Total #")
    Set report cell value($area;1;-3;"All")
    Set report cell value($area;2;3;1)
    Set report cell value($area;3;3;2)
    Set report cell value($area;2;-3;1)
    Set report cell value($area;3;-3;2)
    Report to BLOB($area;$blob)
    Delete report area($area)
    BLOB to document(Temporary folder+"orders-sylk.kqr";$blob)
    $answer:=KqtSylk(Temporary folder+"orders-sylk.kqr";Temporary folder+"orders.slk")
    Show alert("Sylk: "+Value to text($answer>0)+" "+Value to text(Records in selection([Orders])))
    $shown:=New report area
    BLOB to report($shown;$blob)
    Set report destination($shown;3;"")
    Get report destination($shown;$kind;$where)
    Run report($shown)
    Show alert("Gridwell: "+Value to text($kind)+" "+Value to text(OK))
    Delete report area($shown)
end method

plugin 13000 KqtReport KqtRecords KqtStructure KqtLanguage KqtProcesses KqtDialogs KqtResources KqtTable KqtText KqtUtilities KqtEntry KqtAdd KqtSets KqtCode KqtModelessOpen KqtModelessPoll KqtDialogArrays KqtModalAsk KqtArea KqtAreaLog KqtAreaClose KqtAreaWatch KqtAreaBroadcast KqtAreaUnwatch KqtDialogDrag KqtAreaTakeDrops KqtDialogLinked KqtDialogChoices KqtWebFilter KqtSylk
method "Report damaged"
    For($i;1;16)
        Document to BLOB(Temporary folder+"damaged-"+Value to text($i)+".kqr";$bytes)
        $target:=New report area
        Insert report column($target;1;"[Orders]Customer")
        BLOB to report($target;$bytes)
        Show alert("Opened "+Value to text($i)+": "+Value to text(OK)+" "+Value to text(Count report columns($target)))
        Delete report area($target)
    End for
end method

user Nia password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Report check"
user Pia password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Report print"
user Cia password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Report chunks"
user Sia password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Report stored"
user Fia password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Report formats"
user Gia password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Report pictures"
user Mia password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Report master"
user Ria password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Report cross"
user Sya password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Sylk first"
user Syl password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Report sylk"
user Dya password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Report damaged"
)";

int Shell(const std::string& command)
{
    return std::system(command.c_str());
}

std::string ShellOutput(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << command;
    return out;
}

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The lines a Python script prints for the file, each cut at 0x1f into
// its cells.
std::vector<std::vector<std::string>> PythonRows(const std::string& path, const std::string& code)
{
    const std::string script = path + ".py";
    std::ofstream(script) << code;
    std::vector<std::vector<std::string>> rows;
    FILE* pipe = popen(("/usr/bin/python3 '" + script + "' '" + path + "'").c_str(), "r");
    if (pipe == nullptr)
        return rows;
    std::string out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0);
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> cells;
        size_t from = 0;
        for (size_t at; (at = line.find('\x1f', from)) != std::string::npos; from = at + 1)
            cells.push_back(line.substr(from, at - from));
        cells.push_back(line.substr(from));
        rows.push_back(cells);
    }
    return rows;
}

// The rows of a tab-separated file as Python's csv module reads them.
std::vector<std::vector<std::string>> CsvRows(const std::string& path)
{
    return PythonRows(path,
        "import csv,sys\n"
        "with open(sys.argv[1], newline='', encoding='cp1252') as f:\n"
        "    for row in csv.reader(f, delimiter='\\t', quoting=csv.QUOTE_NONE):\n"
        "        print('\\x1f'.join(row))\n");
}

// The rows of the page's tables of the class as lxml's HTML parser reads
// them: each cell's text, a no-break space as nothing, a cell of the
// class "sum" marked with a leading "*".
std::vector<std::vector<std::string>> HtmlRows(const std::string& path, const std::string& tableClass)
{
    return PythonRows(path,
        "import sys\n"
        "from lxml import html\n"
        "page = html.parse(sys.argv[1])\n"
        "for tr in page.xpath('//table[@class=\"" + tableClass + "\"]//tr'):\n"
        "    cells = [('*' if c.get('class') == 'sum' else '') + c.text_content().replace('\\xa0', '')\n"
        "             for c in tr.xpath('./th|./td')]\n"
        "    print('\\x1f'.join(cells))\n");
}

struct Group {
    int count = 0;
    double sum = 0;
    double average = 0;
};

double Number(const std::string& text)
{
    std::string plain;
    for (char c : text)
        if (std::isdigit(uint8_t(c)) || c == '-' || c == '.')
            plain += c;
        else if (c == ',')
            plain += '.';
    return plain.empty() ? std::nan("") : std::stod(plain);
}

class QuickReportSampleTest : public ServedSampleTest {
protected:
    QuickReportSampleTest()
    {
        fStructureOptions = kReportStructure;
        fServeSampleRecords = true;
        fQuickStart = true;
    }

    // Each customer's count, sum and average of the totals, and the whole
    // store's, as SQLite computes them over the server's records.
    std::map<std::string, Group> StoreGroups(Group* all)
    {
        std::map<std::string, Group> groups;
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2((fFolder + "/served/Records.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
        sqlite3_stmt* query = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db,
                      "SELECT CAST(Customer AS TEXT), count(*), sum(Total), avg(Total) FROM Orders GROUP BY Customer",
                      -1, &query, nullptr),
            SQLITE_OK);
        while (query != nullptr && sqlite3_step(query) == SQLITE_ROW) {
            const char* name = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
            Group& g = groups[name != nullptr ? name : ""];
            g.count = sqlite3_column_int(query, 1);
            g.sum = sqlite3_column_double(query, 2);
            g.average = sqlite3_column_double(query, 3);
        }
        sqlite3_finalize(query);
        query = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT count(*), sum(Total), avg(Total) FROM Orders", -1, &query, nullptr),
            SQLITE_OK);
        if (query != nullptr && sqlite3_step(query) == SQLITE_ROW) {
            all->count = sqlite3_column_int(query, 0);
            all->sum = sqlite3_column_double(query, 1);
            all->average = sqlite3_column_double(query, 2);
        }
        sqlite3_finalize(query);
        sqlite3_close(db);
        return groups;
    }

    // The list of orders by customer, its titles first: detail lines name
    // their customer on the group's first line only; a break line "Total
    // <customer>" follows each group with its sum and average, "All" ends
    // the report; all as SQLite computes them over the server's store.
    void CheckOrdersByCustomer(const std::vector<std::vector<std::string>>& rows, const std::string& dump)
    {
        ASSERT_GE(rows.size(), 3u) << dump;
        EXPECT_EQ(rows[0], (std::vector<std::string>{"Customer", "Sum", "Average"}));
        Group all;
        const std::map<std::string, Group> groups = StoreGroups(&all);
        ASSERT_FALSE(groups.empty());
        std::map<std::string, Group> seen;
        std::string current;
        std::string previous;
        int lines = 0;
        for (size_t r = 1; r + 1 < rows.size(); ++r) {
            const std::vector<std::string>& row = rows[r];
            ASSERT_EQ(row.size(), 3u) << r << "\n" << dump;
            EXPECT_FALSE(row[1].empty()) << r;
            if (row[0].rfind("Total ", 0) == 0) {
                ASSERT_EQ(row[0], "Total " + current) << r << "\n" << dump;
                Group& g = seen[current];
                g.count = lines;
                g.sum = Number(row[1]);
                g.average = Number(row[2]);
                previous = current;
                lines = 0;
            } else if (!row[0].empty()) {
                EXPECT_EQ(lines, 0) << "a customer's name on a line after its first: " << row[0];
                current = row[0];
                EXPECT_LE(previous, current) << "groups out of order";
                ++lines;
            } else {
                EXPECT_GT(lines, 0) << r;   // another order of the same customer
                EXPECT_EQ(row[1], row[2]) << r;
                ++lines;
            }
        }
        ASSERT_EQ(seen.size(), groups.size()) << dump;
        for (const auto& [name, expected] : groups) {
            SCOPED_TRACE(name);
            ASSERT_EQ(seen.count(name), 1u);
            EXPECT_EQ(seen[name].count, expected.count);
            EXPECT_NEAR(seen[name].sum, expected.sum, 0.005);
            EXPECT_NEAR(seen[name].average, expected.average, 0.005);
        }
        // The grand total last.
        const std::vector<std::string>& total = rows.back();
        ASSERT_EQ(total.size(), 3u);
        EXPECT_EQ(total[0], "All");
        EXPECT_NEAR(Number(total[1]), all.sum, 0.005);
        EXPECT_NEAR(Number(total[2]), all.average, 0.005);
    }
};

} // namespace quick_report_sample_test

using namespace quick_report_sample_test;

TEST_F(QuickReportSampleTest, OrdersByCustomerTotalAsSQLiteGroupsThem)
{
    int32_t status = -1;
    const std::string output = RunClient("Nia", "alice-pw", &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("kqclient: alert: Report: 1 1 1 3 3\n"), std::string::npos) << output;
    // The third column's properties as set, found by its source from the
    // last column back.
    EXPECT_NE(output.find("kqclient: alert: Info: Average [Orders]Total 0 0 3 -1\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    const std::string path = fFolder + "/tmp/orders-report.txt";
    const std::vector<std::vector<std::string>> rows = CsvRows(path);
    CheckOrdersByCustomer(rows, Slurp(path));
    // The document that went through the BLOB writes the same report.
    EXPECT_EQ(Slurp(fFolder + "/tmp/orders-again.txt"), Slurp(path));
}

// More orders than a few chunks of records hold, the first smaller than
// the others: the report whose columns are all the table's fields reads
// them a chunk at a time, and gives the totals SQLite gives and the same
// file as the run that loads each record (a hidden formula column asks
// for the record itself); LibreOffice Calc reads the file to the same
// cells.
TEST_F(QuickReportSampleTest, ManyOrdersReadInChunksAsEachRecordLoaded)
{
    int32_t status = -1;
    const std::string output = RunClient("Cia", "alice-pw", &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    const size_t at = output.find("kqclient: alert: Chunks: 1 1 ");
    ASSERT_NE(at, std::string::npos) << output;
    EXPECT_GT(std::atoi(output.c_str() + at + 29), 300) << output;
    const std::string path = fFolder + "/tmp/orders-chunked.txt";
    const std::vector<std::vector<std::string>> rows = CsvRows(path);
    CheckOrdersByCustomer(rows, Slurp(path));
    EXPECT_EQ(Slurp(fFolder + "/tmp/orders-loaded.txt"), Slurp(path));
    // LibreOffice Calc opens the file (tab-separated, Windows characters)
    // to the same cells.
    ASSERT_EQ(Shell("cd '" + fFolder + "' && soffice -env:UserInstallation=file://" + fFolder
                  + "/profile --headless --infilter='Text - txt - csv (StarCalc)':9,34,1 --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' --outdir '"
                  + fFolder + "/calc' '" + path + "' > /dev/null 2>&1"),
        0);
    const std::vector<std::vector<std::string>> calc = PythonRows(fFolder + "/calc/orders-chunked.csv",
        "import csv,sys\n"
        "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
        "    for row in csv.reader(f):\n"
        "        print('\\x1f'.join(row))\n");
    ASSERT_EQ(calc.size(), rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        ASSERT_EQ(calc[r].size(), rows[r].size()) << r;
        for (size_t c = 0; c < rows[r].size(); ++c) {
            char* end = nullptr;
            const double number = std::strtod(rows[r][c].c_str(), &end);
            if (!rows[r][c].empty() && end != nullptr && *end == 0)
                EXPECT_NEAR(std::strtod(calc[r][c].c_str(), nullptr), number, 0.005) << r << " " << c;
            else
                EXPECT_EQ(calc[r][c], rows[r][c]) << r << " " << c;
        }
    }
}

// The same report into an HTML page from the built-in template: the page
// is well formed for xmllint's HTML parser, and lxml reads back the same
// rows and values. A template of the method's own puts column 2 in its
// numbered block (which comes first) and the other columns, in order,
// before the unnumbered one; a block numbered for no column is dropped. The template goes with
// the document through a BLOB.
TEST_F(QuickReportSampleTest, OrdersByCustomerIntoHtmlPages)
{
    int32_t status = -1;
    const std::string output = RunClient("Nia", "alice-pw", &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("kqclient: alert: Html: 1 5 1 1 5 1\n"), std::string::npos) << output;
    // The built-in page, and the method's own through the BLOB.
    EXPECT_NE(output.find("kqclient: alert: Lengths: 1116 264\n"), std::string::npos) << output;
    const std::string path = fFolder + "/tmp/orders-report.html";
    EXPECT_NE(output.find("kqclient: alert: Where: " + path + "\n"), std::string::npos) << output;
    const std::string page = Slurp(path);
    ASSERT_FALSE(page.empty());
    FILE* lint = popen(("xmllint --html --noout '" + path + "' 2>&1").c_str(), "r");
    ASSERT_NE(lint, nullptr);
    std::string complaints;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, lint)) > 0;)
        complaints.append(buffer, n);
    EXPECT_EQ(pclose(lint), 0) << complaints;
    EXPECT_EQ(complaints, "");
    EXPECT_EQ(page.find("<!--#RIRI"), std::string::npos) << page;
    const std::vector<std::vector<std::string>> rows = HtmlRows(path, "report");
    CheckOrdersByCustomer(rows, page);
    // Cell for cell the text file's report.
    EXPECT_EQ(rows, CsvRows(fFolder + "/tmp/orders-report.txt"));
    // Headless Chromium renders the page: its screenshot is kept in the
    // tests' output folder, a picture with the table's text in it (a
    // blank page of that size takes a few kilobytes).
    const std::string shot = std::string(KQ_TEST_OUTPUT_DIR) + "/orders-report-chromium.png";
    // A fresh build has no output folder yet, and Chromium does not make one.
    std::filesystem::create_directories(KQ_TEST_OUTPUT_DIR);
    std::filesystem::remove(shot);
    ASSERT_EQ(Shell("timeout 120 chromium --headless --no-sandbox --disable-gpu --user-data-dir='" + fFolder
                  + "/chrome' --screenshot='" + shot + "' --window-size=800,1200 'file://" + path + "' > /dev/null 2>&1"),
        0);
    const std::string png = Slurp(shot);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_GT(png.size(), 20000u) << shot;

    const std::string customPath = fFolder + "/tmp/orders-custom.html";
    const std::vector<std::vector<std::string>> custom = HtmlRows(customPath, "custom");
    ASSERT_EQ(custom.size(), rows.size() - 1) << Slurp(customPath);   // this template has no title row
    for (size_t r = 0; r < custom.size(); ++r) {
        const std::vector<std::string>& row = rows[r + 1];
        EXPECT_EQ(custom[r], (std::vector<std::string>{"*" + row[1], row[0], row[2]})) << r;
    }
    EXPECT_EQ(Slurp(customPath).find("none"), std::string::npos);
}

// A plug-in asks for the SYLK text of a quick report (host selector 520
// loads the report document a method stored, 522 runs it over the orders
// into its SYLK text) and writes it to a file. Gnumeric's ssconvert reads
// the file back to the titles, the customers in order, each customer's
// sum and average and the grand total SQLite's GROUP BY gives over the
// server's store; LibreOffice Calc reads the same numbers in the same
// cells (it takes the unquoted cell texts the records carry for
// formulas, which show as 0). Without the Gridwell plug-in a method
// cannot choose the Gridwell destination; with it, the report run there
// shows the same text in a window of the plug-in's area.
TEST_F(QuickReportSampleTest, APluginGetsTheSylkOfAReportAndSpreadsheetsReadItsTotals)
{
    kqtest::OfferTestPluginArchives(fFolder);
    int32_t status = -1;
    std::string output = RunClient("Sya", "alice-pw", &status);
    ASSERT_EQ(status, 0) << output;
    // Without the Gridwell plug-in its destination is refused (the area
    // keeps the printer).
    EXPECT_NE(output.find("kqclient: alert: Without Gridwell: 9852 1\n"), std::string::npos) << output;
    kqtest::InstallTestPluginIn(fFolder);
    output = RunClient("Syl", "alice-pw", &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
    EXPECT_NE(output.find("kqclient: alert: Sylk: 1 "), std::string::npos) << output;
    const std::string path = fFolder + "/tmp/orders.slk";
    const std::string sylk = Slurp(path);
    ASSERT_EQ(sylk.rfind("ID;PKQREPORT;N;E\r", 0), 0u) << sylk;
    const std::string converted = fFolder + "/orders-gnumeric.csv";
    ASSERT_EQ(Shell("ssconvert --import-encoding=MACINTOSH '" + path + "' '" + converted + "' > /dev/null 2>&1"), 0);
    const std::string readCsv = "import csv,sys\n"
                                "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                "    for row in csv.reader(f):\n"
                                "        print('\\x1f'.join(row))\n";
    const std::vector<std::vector<std::string>> rows = PythonRows(converted, readCsv);
    CheckOrdersByCustomer(rows, sylk);
    // The test plug-in is plug-in 13000, the Gridwell plug-in: a method's
    // report into the Gridwell destination opens a window holding its
    // area "_Gridwell", which gets the same SYLK text.
    EXPECT_NE(output.find("kqclient: alert: Gridwell: 3 1\n"), std::string::npos) << output;
    EXPECT_NE(output.find("kqtgridwell: area " + std::to_string(sylk.size()) + "\n"), std::string::npos) << output;
    EXPECT_EQ(Slurp(fFolder + "/tmp/kq-gridwell.slk"), sylk);

    ASSERT_EQ(Shell("cd '" + fFolder + "' && soffice -env:UserInstallation=file://" + fFolder
                  + "/profile --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' --outdir '" + fFolder
                  + "/calc' '" + path + "' > /dev/null 2>&1"),
        0);
    const std::vector<std::vector<std::string>> calc = PythonRows(fFolder + "/calc/orders.csv", readCsv);
    ASSERT_EQ(calc.size(), rows.size());
    for (size_t r = 1; r < rows.size(); ++r) {
        ASSERT_EQ(calc[r].size(), rows[r].size()) << r;
        for (size_t c = 1; c < rows[r].size(); ++c)
            EXPECT_NEAR(Number(calc[r][c]), Number(rows[r][c]), 0.005) << r << " " << c;
    }
}

// A cell's text properties and borders set by a method read back, through
// the document's bytes, as set (colours as 0x00RRGGBB); the header's font
// by row -4; a method's area has no window. An alignment out of range is
// refused with 9855 and leaves alignment 0; a border set out of range
// 9854; a column out of range 9852 (the failed call answers nothing).
TEST_F(QuickReportSampleTest, CellFormatsSetByAMethodReadBack)
{
    int32_t status = -1;
    const std::string output = RunClient("Fia", "alice-pw", &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("kqclient: alert: Formats: 1 0 16711680 3 14 2 65280 1 0\n"), std::string::npos) << output;
    EXPECT_NE(output.find("kqclient: alert: Format errors: 9855 0 9854 9852 0\n"), std::string::npos) << output;
    // A source text that makes no column source is refused: a text that
    // does not parse with the language's syntax error, an empty one as the
    // source argument's; neither adds a column.
    EXPECT_NE(output.find("kqclient: alert: Source errors: 15 9853 2\n"), std::string::npos) << output;
    // The values the area keeps for the report module read back; bad rows,
    // properties, option bits and editor commands are argument errors (the
    // statement stops, so a reader answers nothing); a
    // first cell's text for no area is passed over.
    EXPECT_NE(output.find("kqclient: alert: Area values: 0 9852 77 9852 42 -7 0 9852 Sum 0 9852 0 [] 0 9852\n"),
        std::string::npos)
        << output;
    // A template given before any destination stays the area's, and the
    // HTML destination made later takes it.
    EXPECT_NE(output.find("kqclient: alert: Area template: <P>kept</P>\n"), std::string::npos) << output;
    // A text is kept by the module (area 0) and by an area; no area is
    // the area error.
    EXPECT_NE(output.find("kqclient: alert: Area texts: 0 0 9850\n"), std::string::npos) << output;
}

// A stored report whose output is the printer, asked for with "*": the
// quick report command runs it without the print dialog, onto the printer
// (one PDF in the spool, holding the orders' customers); without "*" the
// print dialog is asked for, and refused where no one answers it.
// Report documents damaged in each way opened by a method: the whole files
// of every layout load with their two columns; every file cut short (each
// layout at several points), one whose outer chunk runs past the end and
// two that are no report at all are refused (OK 0) and leave nothing
// loaded in the area, which held a column before.
TEST_F(QuickReportSampleTest, DamagedReportDocumentsAreRefusedWhole)
{
    CQR_Document doc(nullptr, 3);
    ASSERT_TRUE(doc.InsertColumn(0, new CQR_Data_Var_Ref("vName")));
    ASSERT_TRUE(doc.InsertColumn(1, new CQR_Data_Var_Ref("vTotal")));
    std::vector<uint8_t> little;
    std::vector<uint8_t> big;
    ASSERT_EQ(doc.WriteToBytes(&little, false), 0);
    ASSERT_EQ(doc.WriteToBytes(&big, true), 0);
    const std::vector<uint8_t> old0 = OldReportFile(0, -1);
    const std::vector<uint8_t> old1 = OldReportFile(1, 0);
    const auto cut = [](const std::vector<uint8_t>& whole, size_t size) {
        return std::vector<uint8_t>(whole.begin(), whole.begin() + long(size));
    };
    std::vector<uint8_t> runsPast = little;
    runsPast[8] = runsPast[9] = runsPast[10] = 0xFF;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* shown;   // OK and the column count
    };
    const std::vector<Case> cases = {
        {"whole, this machine's order", little, "1 2"},
        {"whole, big-endian", big, "1 2"},
        {"whole, old layout 0", old0, "1 2"},
        {"whole, old layout 1", old1, "1 2"},
        {"only the preface", cut(little, 4), "0 0"},
        {"cut in half", cut(little, little.size() / 2), "0 0"},
        {"one byte short", cut(little, little.size() - 1), "0 0"},
        {"big-endian cut in its first third", cut(big, big.size() / 3), "0 0"},
        {"outer chunk running past the end", runsPast, "0 0"},
        {"old layout 0 cut in its header", cut(old0, 400), "0 0"},
        {"old layout 0 cut in its first column", cut(old0, 834 + 100), "0 0"},
        {"old layout 0 cut in its formula", cut(old0, old0.size() - 2), "0 0"},
        {"old layout 1 cut in its header", cut(old1, 4 + 500), "0 0"},
        {"old layout 1 cut in its second column", cut(old1, old1.size() - 150), "0 0"},
        {"no signature, a few bytes", std::vector<uint8_t>{'n', 'o', ' ', 'r', 'e', 'p'}, "0 0"},
        {"no signature, a page of text", std::vector<uint8_t>(1000, 'x'), "0 0"},
    };
    const std::string folder = fFolder + "/tmp";
    std::filesystem::create_directories(folder);
    for (size_t i = 0; i < cases.size(); ++i) {
        std::ofstream out(folder + "/damaged-" + std::to_string(i + 1) + ".kqr", std::ios::binary);
        out.write(reinterpret_cast<const char*>(cases[i].bytes.data()), std::streamsize(cases[i].bytes.size()));
    }
    int32_t status = -1;
    const std::string output = RunClient("Dya", "alice-pw", &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_NE(output.find("kqclient: alert: Opened " + std::to_string(i + 1) + ": " + cases[i].shown + "\n"),
            std::string::npos)
            << cases[i].what << "\n"
            << output;
}

TEST_F(QuickReportSampleTest, AStoredReportRunsWithoutItsPrintDialogWhenStarred)
{
    const std::string spool = fFolder + "/spool";
    std::filesystem::create_directories(spool);
    int32_t status = -1;
    const std::string output = RunClient("Sia", "alice-pw", &status, {"KQ_PRINT_SPOOL=" + spool});
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    EXPECT_NE(output.find("kqclient: alert: Stored: 1 0\n"), std::string::npos) << output;
    const size_t dialog = output.find("dialog shown: PrintJob");
    ASSERT_NE(dialog, std::string::npos) << output;
    EXPECT_EQ(output.find("dialog shown: PrintJob", dialog + 1), std::string::npos) << output;
    std::vector<std::string> printed;
    for (const auto& entry : std::filesystem::directory_iterator(spool))
        if (entry.path().extension() == ".pdf")
            printed.push_back(entry.path().string());
    ASSERT_EQ(printed.size(), 1u) << output;
    const std::string text = ShellOutput("pdftotext -layout '" + printed[0] + "' -");
    Group all;
    for (const auto& [name, group] : StoreGroups(&all))
        EXPECT_NE(text.find(name), std::string::npos) << name << "\n" << text;
}

// The same report printed without the print dialog onto the printing
// layer's virtual printer, into the spool folder: qpdf finds the PDF
// sound, and pdftotext finds every cell of the report, in the order of the
// text file's lines, and the header and footer, with the page number, on
// every page; the header's picture, set by the method, read back from the
// area and from the document's bytes, is drawn at the band's right.
TEST_F(QuickReportSampleTest, OrdersByCustomerPrinted)
{
    const std::string spool = fFolder + "/spool";
    std::filesystem::create_directories(spool);
    // The header's picture: a red band 60 by 12 pixels.
    std::filesystem::create_directories(fFolder + "/tmp");
    ASSERT_EQ(Shell("python3 -c 'import struct,zlib,sys\n"
                    "w,h=60,12\n"
                    "def chunk(t,d): return struct.pack(\">I\",len(d))+t+d+struct.pack(\">I\",zlib.crc32(t+d))\n"
                    "raw=b\"\".join(b\"\\0\"+b\"\\xd0\\x10\\x10\"*w for _ in range(h))\n"
                    "sys.stdout.buffer.write(b\"\\x89PNG\\r\\n\\x1a\\n\"+chunk(b\"IHDR\",struct.pack(\">IIBBBBB\",w,h,8,2,0,0,0))"
                    "+chunk(b\"IDAT\",zlib.compress(raw))+chunk(b\"IEND\",b\"\"))' > '"
                  + fFolder + "/tmp/band.png'"),
        0);
    int32_t status = -1;
    const std::string output = RunClient("Pia", "alice-pw", &status, {"KQ_PRINT_SPOOL=" + spool});
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("kqclient: alert: Footer: Korvana||End of page #P|20|0|1\n"), std::string::npos) << output;
    EXPECT_NE(output.find("kqclient: alert: Header picture: 1 1 1 2\n"), std::string::npos) << output;
    EXPECT_NE(output.find("kqclient: alert: Printed: 1 1\n"), std::string::npos) << output;
    const std::string textPath = fFolder + "/tmp/orders-printed.txt";
    const std::vector<std::vector<std::string>> rows = CsvRows(textPath);
    CheckOrdersByCustomer(rows, Slurp(textPath));
    std::vector<std::string> printed;
    for (const auto& entry : std::filesystem::directory_iterator(spool))
        if (entry.path().extension() == ".pdf")
            printed.push_back(entry.path().string());
    ASSERT_EQ(printed.size(), 1u) << output;
    const std::string pdf = printed[0];
    EXPECT_EQ(Shell("qpdf --check '" + pdf + "' > /dev/null"), 0);
    // The header's picture, drawn at the right of the band at the page's
    // top: every red pixel of the first page lies in the right half of its
    // top fifth, and there are about as many as the picture has.
    {
        const std::string ppm = ShellOutput("pdftoppm -r 72 -f 1 -l 1 '" + pdf + "'");
        std::istringstream in(ppm);
        std::string magic;
        int width = 0;
        int height = 0;
        int depth = 0;
        in >> magic >> width >> height >> depth;
        (void)in.get();   // the one white space before the pixels
        ASSERT_EQ(magic, "P6");
        ASSERT_GT(width, 0);
        const size_t start = ppm.size() - size_t(width) * size_t(height) * 3;
        int red = 0;
        int misplaced = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const auto* p = reinterpret_cast<const unsigned char*>(ppm.data() + start + (size_t(y) * width + x) * 3);
                if (p[0] > 150 && p[1] < 80 && p[2] < 80) {
                    ++red;
                    if (x < width / 2 || y > height / 5)
                        ++misplaced;
                }
            }
        EXPECT_GE(red, 60 * 12 / 2);
        EXPECT_LE(red, 60 * 12 * 2);
        EXPECT_EQ(misplaced, 0);
    }
    const std::string text = ShellOutput("pdftotext -layout '" + pdf + "' -");
    std::vector<std::string> pages;
    for (size_t from = 0;;) {
        const size_t at = text.find('\f', from);
        pages.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos)
            break;
        from = at + 1;
    }
    while (!pages.empty() && pages.back().find_first_not_of(" \n") == std::string::npos)
        pages.pop_back();
    ASSERT_GE(pages.size(), 2u) << text;
    for (size_t p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        const std::string number = std::to_string(p + 1);
        const std::string& page = pages[p];
        const size_t header = page.find("Orders by customer");
        ASSERT_NE(header, std::string::npos) << page;
        EXPECT_NE(page.find("Page " + number), std::string::npos) << page;
        // The column titles on every page, under the header.
        EXPECT_GT(page.find("Customer"), header) << page;
        const size_t footer = page.rfind("Korvana");
        ASSERT_NE(footer, std::string::npos) << page;
        EXPECT_NE(page.find("End of page " + number, footer), std::string::npos) << page;
    }
    // Every cell in the order of the text file, titles repeated on each
    // page aside.
    std::string body;
    for (const std::string& page : pages)
        body += page;
    size_t at = 0;
    for (size_t r = 1; r < rows.size(); ++r)
        for (const std::string& cell : rows[r]) {
            if (cell.empty())
                continue;
            const size_t found = body.find(cell, at);
            ASSERT_NE(found, std::string::npos) << "row " << r << " cell " << cell << "\n" << text;
            at = found + cell.size();
        }
}

// A report on [Customers] with a column of [Orders]: with the relation
// automatic both ways the run goes over the orders of the customers'
// selection, one line an order with its customer's name, each customer's
// lines and totals those SQLite finds; with the relation manual it goes
// over the customers, one line each.
TEST_F(QuickReportSampleTest, AReportOnTheOneTableRunsOverTheRelatedMany)
{
    int32_t status = -1;
    const std::string output = RunClient("Mia", "alice-pw", &status);
    EXPECT_EQ(status, 0) << output;
    std::map<std::string, Group> store;
    int customers = 0;
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2((fFolder + "/served/Records.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
        sqlite3_stmt* query = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db,
                      "SELECT CAST(o.Customer AS TEXT), count(*), sum(o.Total) FROM Orders o "
                      "JOIN Customers c ON c.Name = o.Customer GROUP BY o.Customer",
                      -1, &query, nullptr),
            SQLITE_OK)
            << sqlite3_errmsg(db);
        while (sqlite3_step(query) == SQLITE_ROW) {
            Group& g = store[reinterpret_cast<const char*>(sqlite3_column_text(query, 0))];
            g.count = sqlite3_column_int(query, 1);
            g.sum = sqlite3_column_double(query, 2);
        }
        sqlite3_finalize(query);
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM Customers", -1, &query, nullptr), SQLITE_OK);
        if (sqlite3_step(query) == SQLITE_ROW)
            customers = sqlite3_column_int(query, 0);
        sqlite3_finalize(query);
        sqlite3_close(db);
    }
    ASSERT_FALSE(store.empty());
    int orders = 0;
    for (const auto& [name, group] : store)
        orders += group.count;
    EXPECT_NE(output.find("kqclient: alert: Master: 1 1 " + std::to_string(orders) + " " + std::to_string(customers)
                  + "\n"),
        std::string::npos)
        << output;
    const std::string masterPath = fFolder + "/tmp/orders-master.txt";
    const std::vector<std::vector<std::string>> rows = CsvRows(masterPath);
    ASSERT_EQ(rows.size(), size_t(orders) + 1) << Slurp(masterPath);
    std::map<std::string, Group> printed;
    for (size_t r = 1; r < rows.size(); ++r) {
        ASSERT_EQ(rows[r].size(), 2u) << Slurp(masterPath);
        Group& g = printed[rows[r][0]];
        ++g.count;
        g.sum += Number(rows[r][1]);
    }
    ASSERT_EQ(printed.size(), store.size()) << Slurp(masterPath);
    for (const auto& [name, group] : store) {
        SCOPED_TRACE(name);
        EXPECT_EQ(printed[name].count, group.count);
        EXPECT_NEAR(printed[name].sum, group.sum, 0.01 * group.count);
    }
    const std::string manualPath = fFolder + "/tmp/orders-manual.txt";
    EXPECT_EQ(CsvRows(manualPath).size(), size_t(customers) + 1) << Slurp(manualPath);
}

// A column of a picture (the structure's red rectangle of 20 by 10, a
// formula over a variable) printed: on the first page rendered at 72 dots
// an inch, one red rectangle of the picture's own height on each detail
// line, one below the other, all in one column right of the customers.
TEST_F(QuickReportSampleTest, PictureColumnPrintedOnEveryLine)
{
    const std::string spool = fFolder + "/spool";
    std::filesystem::create_directories(spool);
    int32_t status = -1;
    const std::string output = RunClient("Gia", "alice-pw", &status, {"KQ_PRINT_SPOOL=" + spool});
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("kqclient: alert: Pictures printed: 1 1 1 1\n"), std::string::npos) << output;
    // The text file and the page have a line for every order all the same.
    const std::vector<std::vector<std::string>> lines = CsvRows(fFolder + "/tmp/pictures.txt");
    EXPECT_GE(lines.size(), 4u);
    EXPECT_EQ(Shell("xmllint --html --noout '" + fFolder + "/tmp/pictures.html' 2>/dev/null"), 0);
    std::vector<std::string> printed;
    for (const auto& entry : std::filesystem::directory_iterator(spool))
        if (entry.path().extension() == ".pdf")
            printed.push_back(entry.path().string());
    ASSERT_EQ(printed.size(), 1u) << output;
    EXPECT_EQ(Shell("qpdf --check '" + printed[0] + "' > /dev/null"), 0);
    const std::string ppm = ShellOutput("pdftoppm -r 72 -f 1 -l 1 '" + printed[0] + "'");
    std::istringstream in(ppm);
    std::string magic;
    int width = 0;
    int height = 0;
    int depth = 0;
    in >> magic >> width >> height >> depth;
    ASSERT_EQ(magic, "P6");
    ASSERT_GT(width, 0);
    const size_t start = ppm.size() - size_t(width) * size_t(height) * 3;
    const auto red = [&](int x, int y) {
        const auto* p = reinterpret_cast<const unsigned char*>(ppm.data() + start + (size_t(y) * width + x) * 3);
        return p[0] > 150 && p[1] < 80 && p[2] < 80;
    };
    // The runs of rows holding red, and the red's horizontal extent.
    std::vector<int> runs;
    int left = width;
    int right = -1;
    bool inRun = false;
    for (int y = 0; y < height; ++y) {
        bool any = false;
        for (int x = 0; x < width; ++x)
            if (red(x, y)) {
                any = true;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        if (any && !inRun)
            runs.push_back(0);
        if (any)
            ++runs.back();
        inRun = any;
    }
    ASSERT_GE(runs.size(), 3u) << output;
    for (const int rows : runs)
        EXPECT_NEAR(rows, 10, 2);
    EXPECT_NEAR(right - left + 1, 20, 2);
    EXPECT_GT(left, width / 8);
}

// A cross table of the orders: the customers' cities across the top
// (sorted), the customers down the left (sorted), in each cell the sum of
// the totals of that customer's orders in that city (the city of the
// order's customer, through the automatic many-to-one relation), each row's total at
// the right, the column totals and the grand total on the last line: cell
// by cell what SQLite's grouped sums give over the server's store.
TEST_F(QuickReportSampleTest, CustomersByCityAsSQLiteSumsThem)
{
    int32_t status = -1;
    const std::string output = RunClient("Ria", "alice-pw", &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("kqclient: alert: Cross: 1 2 3\n"), std::string::npos) << output;
    // The cross table and the sorted, summed list go to graph windows; the
    // list without a sort order or without a summary is refused with its
    // alert; the destination stays in the document's bytes.
    EXPECT_NE(output.find("kqclient: alert: Graph: 1 4 4 0 0 1\n"), std::string::npos) << output;
    EXPECT_NE(output.find("it has no break level"), std::string::npos) << output;
    EXPECT_NE(output.find("no column has a summary on its subtotal line"), std::string::npos) << output;
    const std::string path = fFolder + "/tmp/orders-cross.txt";
    const std::vector<std::vector<std::string>> rows = CsvRows(path);
    const std::string dump = Slurp(path);
    std::map<std::pair<std::string, std::string>, double> cells;
    std::map<std::string, double> byCustomer;
    std::map<std::string, double> byCity;
    double all = 0;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((fFolder + "/served/Records.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
        SQLITE_OK);
    sqlite3_stmt* query = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                  "SELECT CAST(o.Customer AS TEXT), CAST(c.City AS TEXT), sum(o.Total) FROM Orders o "
                  "JOIN Customers c ON c.Name = o.Customer GROUP BY 1, 2",
                  -1, &query, nullptr),
        SQLITE_OK);
    while (sqlite3_step(query) == SQLITE_ROW) {
        const std::string customer = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
        const std::string city = reinterpret_cast<const char*>(sqlite3_column_text(query, 1));
        const double sum = sqlite3_column_double(query, 2);
        cells[{customer, city}] = sum;
        byCustomer[customer] += sum;
        byCity[city] += sum;
        all += sum;
    }
    sqlite3_finalize(query);
    sqlite3_close(db);
    ASSERT_FALSE(cells.empty());
    // The title row: the corner, the cities in order, the row totals' title.
    ASSERT_GE(rows.size(), 3u) << dump;
    const std::vector<std::string>& titles = rows[0];
    ASSERT_EQ(titles.size(), byCity.size() + 2) << dump;
    EXPECT_EQ(titles.front(), "");
    EXPECT_EQ(titles.back(), "All cities");
    std::vector<std::string> cities(titles.begin() + 1, titles.end() - 1);
    std::vector<std::string> sortedCities = cities;
    std::sort(sortedCities.begin(), sortedCities.end(),
        [](const std::string& a, const std::string& b) { return std::stol(a) < std::stol(b); });
    EXPECT_EQ(cities, sortedCities);
    for (const std::string& city : cities)
        EXPECT_EQ(byCity.count(city), 1u) << city;
    // A row per customer, in order, then the totals line.
    ASSERT_EQ(rows.size(), byCustomer.size() + 2) << dump;
    size_t r = 1;
    for (const auto& [customer, total] : byCustomer) {
        SCOPED_TRACE(customer);
        const std::vector<std::string>& row = rows[r++];
        ASSERT_EQ(row.size(), titles.size());
        EXPECT_EQ(row[0], customer);
        for (size_t k = 0; k < cities.size(); ++k) {
            // A customer without orders in a city has an empty cell.
            const auto found = cells.find({customer, cities[k]});
            if (found == cells.end())
                EXPECT_TRUE(row[k + 1].empty() || Number(row[k + 1]) == 0) << cities[k] << ": " << row[k + 1];
            else
                EXPECT_NEAR(Number(row[k + 1]), found->second, 0.005) << cities[k];
        }
        EXPECT_NEAR(Number(row.back()), total, 0.005);
    }
    const std::vector<std::string>& totals = rows.back();
    ASSERT_EQ(totals.size(), titles.size());
    EXPECT_EQ(totals[0], "All customers");
    for (size_t k = 0; k < cities.size(); ++k)
        EXPECT_NEAR(Number(totals[k + 1]), byCity[cities[k]], 0.005) << cities[k];
    EXPECT_NEAR(Number(totals.back()), all, 0.005);
}

// Without titles and detail lines only the break lines are written; their
// text's number sign is the customer, ##S the group's sum, ##c its count,
// ##1 the first column's value; an unknown placeholder (##q) and a column
// that does not exist (##9) stay as they are. A formula column sums its
// values into the grand total, and its code, stored with the document in a
// BLOB, checks out against the structure when it is read back.
TEST_F(QuickReportSampleTest, BreakTextsFillTheirPlaceholders)
{
    int32_t status = -1;
    const std::string output = RunClient("Nia", "alice-pw", &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("kqclient: alert: Breaks: 1 1 3\n"), std::string::npos) << output;
    const std::string path = fFolder + "/tmp/orders-breaks.txt";
    const std::vector<std::vector<std::string>> rows = CsvRows(path);
    Group all;
    const std::map<std::string, Group> groups = StoreGroups(&all);
    ASSERT_EQ(rows.size(), groups.size() + 1) << Slurp(path);
    size_t r = 0;
    for (const auto& [name, expected] : groups) {
        SCOPED_TRACE(name);
        const std::vector<std::string>& row = rows[r++];
        ASSERT_EQ(row.size(), 3u);
        EXPECT_EQ(row[0], "");
        EXPECT_EQ(row[2], "");
        std::vector<std::string> parts;
        size_t from = 0;
        for (size_t at; (at = row[1].find('|', from)) != std::string::npos; from = at + 1)
            parts.push_back(row[1].substr(from, at - from));
        parts.push_back(row[1].substr(from));
        ASSERT_EQ(parts.size(), 6u) << row[1];
        EXPECT_EQ(parts[0], name);
        EXPECT_NEAR(Number(parts[1]), expected.sum, 0.005);
        EXPECT_EQ(parts[2], std::to_string(expected.count));
        EXPECT_EQ(parts[3], "##q");
        EXPECT_EQ(parts[4], "##9");
        EXPECT_EQ(parts[5], name);
    }
    // A bare file name lies in the client-local folder: the same report.
    const std::string marker = "kqclient: alert: Bare: 2 ";
    const size_t at = output.find(marker);
    ASSERT_NE(at, std::string::npos) << output;
    const std::string bare = output.substr(at + marker.size(), output.find('\n', at) - at - marker.size());
    EXPECT_EQ(bare.rfind(fFolder + "/", 0), 0u) << bare;
    EXPECT_EQ(bare.substr(bare.rfind('/') + 1), "orders-bare.txt") << bare;
    EXPECT_EQ(bare.find("//"), std::string::npos) << bare;
    EXPECT_EQ(Slurp(bare), Slurp(path));
    // The document with its formula, through a BLOB, writes the same.
    EXPECT_NE(output.find("kqclient: alert: Copy: 1 1\n"), std::string::npos) << output;
    // The list's grid rectangle (a rectangle outside it ignored); a cross
    // table's 3 by 3 cells: none, a block, one cell, nothing changed by a
    // column 4.
    EXPECT_NE(output.find("kqclient: alert: Selection: 1,2,3,3 1,2 -1,-1,-1,-1 2,1,3,2 3,3,3,3 3,3\n"),
        std::string::npos) << output;
    EXPECT_EQ(Slurp(fFolder + "/tmp/orders-breaks-copy.txt"), Slurp(path));
    // The formula column's grand total: twice the store's sum.
    const std::vector<std::string>& total = rows.back();
    ASSERT_EQ(total.size(), 3u);
    EXPECT_EQ(total[0], "");
    EXPECT_EQ(total[1], std::to_string(all.count));
    EXPECT_NEAR(Number(total[2]), 2 * all.sum, 0.01);
}

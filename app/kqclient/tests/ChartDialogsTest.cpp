// The chart dialogs of a chart area through kqclient against the built
// kqserver: a method makes a column chart in an offscreen area, selects it
// and runs the area's menu commands that open the dialogs (ChartDoCommand
// with the command codes of the Chart, Axes and Titles menus); scripted
// input on the headless frame answers each dialog, and the chart commands
// read back what the dialogs stored. The chart type dialog cancelled keeps
// the column chart and confirmed on the line button makes it a line chart;
// the value labels take the format typed; the legend moves to the place
// pressed and lists the last series first; the category axis is reversed
// and its crossing value fixed; the category axis gets the title typed;
// a legend dialog changed and then cancelled changes nothing; a maximum
// typed over the value axis's automatic one is the user's; the depth
// offsets, the tips, a three-dimensional chart's viewing angles (typed, its
// rulers following, and a ruler dragged, its entry following) and value
// axis, the line width and the alignment of both charts take what was
// typed and pressed; the grid lines of an axis, an XY chart's tips and
// the options of every type that has them change only on OK. Every dialog
// after its answers matches its golden image; a code of a menu the module
// does not run is refused (3).
#include "app/kqclient/tests/ChartPluginLine.h"
#include "app/kqclient/tests/AnsweredDialogTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

namespace chart_dialogs_test {

using kqtest::Click;
using kqtest::DialogWindow;

// The module's commands by selector (the others keep their placeholders).
std::string PluginLine()
{
    return kqtest::ChartPluginLine(116, { { 10, "ChartNewOffscreenArea" },
        { 11, "ChartDeleteOffscreenArea" }, { 13, "ChartLastError" }, { 19, "ChartDoCommand" }, { 86, "ChartGetOptions" }, { 27, "ChartFromArrays" },
        { 33, "ChartGetAxisLine" }, { 40, "ChartGetValueScale" }, { 42, "ChartGetDateScale" }, { 77, "ChartResizeObject" }, { 112, "ChartGetXScale" }, { 46, "ChartGetOffsets" },
        { 48, "ChartGetViewAngles" }, { 38, "ChartGetLegend" }, { 44, "ChartGetAxisTitle" }, { 60, "ChartNewRectangle" }, { 68, "ChartGetObjectBounds" }, { 71, "ChartGetPen" }, { 72, "ChartSetPen" },
        { 64, "ChartGetObjectID" }, { 75, "ChartSelectObjects" }, { 88, "ChartCountObjects" },
        { 94, "ChartGetLegendText" },
        { 92, "ChartGetType" }, { 104, "ChartGetPreferences" }, { 106, "ChartGetDocumentSize" },
        { 108, "ChartGetValueLabels" }, { 109, "ChartSetValueLabels" },
        { 116, "ChartGetLabelFormats" }, { 51, "ChartLinkPictureFile" }, { 52, "ChartUnlinkFile" }, { 53, "ChartOpenLinkedFile" }, { 54, "ChartSelectLinked" }, { 58, "ChartNewText" },
        { 100, "ChartGetTextSelection" }, { 101, "ChartSetTextSelection" } });
}

const char* const kMethods = R"kq(
method "Chart dialogs check"
    Real array(aDlgMonths;3)
    String array(20;aDlgSeries;2)
    aDlgSeries{1}:="Sales"
    aDlgSeries{2}:="Costs"
    Real array(aDlgValues;6)
    For($i;1;3)
        aDlgMonths{$i}:=$i
        aDlgValues{$i}:=10*$i
        aDlgValues{$i+3}:=4*$i
    End for
    vDlgArea:=ChartNewOffscreenArea
    vDlgChart:=ChartFromArrays(vDlgArea;2;1;aDlgMonths;aDlgSeries;aDlgValues)
    ChartSelectObjects(vDlgArea;vDlgChart;1)
    vDlgText:=""
    $shown:="Dialogs:"
    ChartDoCommand(vDlgArea;4001)
    $shown:=$shown+" type "+Value to text(ChartGetType(vDlgArea;vDlgChart))
    ChartDoCommand(vDlgArea;4009)
    ChartGetValueLabels(vDlgArea;vDlgChart;$place;$content;$orient;$format)
    $shown:=$shown+" labels "+$format
    ChartDoCommand(vDlgArea;4006)
    ChartGetLegend(vDlgArea;vDlgChart;$on;$stacked;$last;$key;$where;$h;$v)
    $shown:=$shown+" legend "+Value to text($on)+Value to text($stacked)+Value to text($last)+Value to text($key)+" at "+Value to text($where)
    ChartDoCommand(vDlgArea;14001)
    ChartGetAxisLine(vDlgArea;vDlgChart;0;$minor;$major;$cross;$reversed)
    $shown:=$shown+" reversed "+Value to text($reversed)
    ChartDoCommand(vDlgArea;16001)
    ChartGetAxisTitle(vDlgArea;vDlgChart;0;$side;$style;$title)
    $shown:=$shown+" title "+$title
    ChartDoCommand(vDlgArea;4006)
    ChartGetLegend(vDlgArea;vDlgChart;$on;$stacked;$last;$key;$where;$h;$v)
    $shown:=$shown+" legend "+Value to text($where)
    ChartDoCommand(vDlgArea;14002)
    ChartGetValueScale(vDlgArea;vDlgChart;$autoMin;$autoMax;$autoMajor;$autoMinor;$min;$max;$major;$minor)
    $shown:=$shown+" scale "+Value to text($autoMin)+Value to text($autoMax)+" "+Value to text($max)
    ChartDoCommand(vDlgArea;4008)
    ChartGetOffsets(vDlgArea;vDlgChart;$depthH;$depthV)
    $shown:=$shown+" depth "+Value to text($depthH)+" "+Value to text($depthV)
    ChartDoCommand(vDlgArea;4017)
    ChartGetLabelFormats(vDlgArea;vDlgChart;$flags;$bar;$mode;$valueMode;$tipFormat;$xFormat;$short)
    $shown:=$shown+" tips "+Value to text($flags)+Value to text($bar)+" "+$tipFormat
    ChartDoCommand(vDlgArea;4001)
    $shown:=$shown+" type "+Value to text(ChartGetType(vDlgArea;vDlgChart))
    vDlgDeep:=ChartFromArrays(vDlgArea;100;1;aDlgMonths;aDlgSeries;aDlgValues)
    ChartSelectObjects(vDlgArea;-1;0)
    ChartSelectObjects(vDlgArea;vDlgDeep;1)
    ChartDoCommand(vDlgArea;4008)
    ChartGetViewAngles(vDlgArea;vDlgDeep;$across;$above)
    $shown:=$shown+" view "+Value to text($across)+" "+Value to text($above)
    ChartDoCommand(vDlgArea;14003)
    ChartGetValueScale(vDlgArea;vDlgDeep;$autoMin;$autoMax;$autoMajor;$autoMinor;$min;$max;$major;$minor)
    $shown:=$shown+" deep "+Value to text($autoMin)+Value to text($autoMax)+" "+Value to text($max)
    ChartDoCommand(vDlgArea;14002)
    $shown:=$shown+" "+Value to text(ChartLastError(vDlgText))
    vDlgBox:=ChartNewRectangle(vDlgArea;20;30;120;90;0)
    ChartSelectObjects(vDlgArea;-1;0)
    ChartSelectObjects(vDlgArea;vDlgBox;1)
    ChartDoCommand(vDlgArea;22006)
    ChartGetPen(vDlgArea;vDlgBox;$pattern;$color;$width)
    $shown:=$shown+" width "+Value to text($width)
    ChartSelectObjects(vDlgArea;-1;1)
    ChartDoCommand(vDlgArea;24006)
    ChartGetObjectBounds(vDlgArea;vDlgBox;$left;$top;$right;$bottom)
    ChartGetObjectBounds(vDlgArea;vDlgDeep;$left2;$top2;$right2;$bottom2)
    $shown:=$shown+" aligned "+Value to text($right-$right2)+" "+Value to text($top-$top2)+" "+Value to text($right-$left)
    $shown:=$shown+" refused "+Value to text(ChartLastError(vDlgText))
    ChartDoCommand(vDlgArea;30001)
    $shown:=$shown+" "+Value to text(ChartLastError(vDlgText))
    ChartDeleteOffscreenArea(vDlgArea)
    Show alert($shown)
    Quit
end method

method "Chart creation check"
    Select all records([Orders])
    vMkArea:=ChartNewOffscreenArea
    vMkText:=""
    ChartDoCommand(vMkArea;4001)
    $r:="Made: "+Value to text(ChartLastError(vMkText))+" "+Value to text(ChartCountObjects(vMkArea;-1))
    ChartDoCommand(vMkArea;4001)
    $r:=$r+" "+Value to text(ChartLastError(vMkText))+" "+Value to text(ChartCountObjects(vMkArea;-1))
    $r:=$r+" type "+Value to text(ChartGetType(vMkArea;-1))
    vMkLegend:=""
    ChartGetLegendText(vMkArea;-1;1;vMkLegend)
    $r:=$r+" series "+vMkLegend
    $madeChart:=0
    ChartGetObjectID(vMkArea;-1;1;$madeChart)
    ChartSelectObjects(vMkArea;$madeChart;0)
    Set text to clipboard("Month"+Character(9)+"Sales"+Character(9)+"Costs"+Character(13)+"Jan"+Character(9)+"12"+Character(9)+"5"+Character(13)+"Feb"+Character(9)+"30"+Character(9)+"7"+Character(13))
    ChartDoCommand(vMkArea;4001)
    $r:=$r+" clipboard "+Value to text(ChartLastError(vMkText))+" "+Value to text(ChartCountObjects(vMkArea;-1))
    $clipChart:=0
    ChartGetObjectID(vMkArea;-1;2;$clipChart)
    vMkLegend:=""
    ChartGetLegendText(vMkArea;$clipChart;1;vMkLegend)
    $r:=$r+" series "+vMkLegend
    ChartDeleteOffscreenArea(vMkArea)
    Show alert($r)
    Quit
end method

method "Chart dialog edges check"
    Real array(aEdgeCats;3)
    String array(20;aEdgeSeries;1)
    aEdgeSeries{1}:="Sales"
    Real array(aEdgeValues;3)
    For($i;1;3)
        aEdgeCats{$i}:=$i
        aEdgeValues{$i}:=5*$i
    End for
    vEdgeArea:=ChartNewOffscreenArea
    vEdgeText:=""
    vEdgeChart:=ChartFromArrays(vEdgeArea;5;1;aEdgeCats;aEdgeSeries;aEdgeValues)
    ChartSelectObjects(vEdgeArea;vEdgeChart;1)
    ChartDoCommand(vEdgeArea;4001)
    $r:="Edges: type "+Value to text(ChartGetType(vEdgeArea;vEdgeChart))
    vEdgeColumn:=ChartFromArrays(vEdgeArea;2;1;aEdgeCats;aEdgeSeries;aEdgeValues)
    ChartSetValueLabels(vEdgeArea;vEdgeColumn;7;0;0;"")
    ChartSelectObjects(vEdgeArea;-1;0)
    ChartSelectObjects(vEdgeArea;vEdgeColumn;1)
    ChartDoCommand(vEdgeArea;4009)
    ChartGetValueLabels(vEdgeArea;vEdgeColumn;$place;$content;$orient;$format)
    $r:=$r+" labels "+Value to text($place)
    ChartDoCommand(vEdgeArea;14002)
    ChartGetValueScale(vEdgeArea;vEdgeColumn;$autoMin;$autoMax;$autoMajor;$autoMinor;$min;$max;$major;$minor)
    $r:=$r+" log "+Value to text(ChartLastError(vEdgeText))
    ChartDoCommand(vEdgeArea;14002)
    vEdgeBox:=ChartNewRectangle(vEdgeArea;20;30;120;90;0)
    ChartSelectObjects(vEdgeArea;-1;0)
    ChartSelectObjects(vEdgeArea;vEdgeBox;1)
    ChartSetPen(vEdgeArea;vEdgeBox;-1;-1;0.25)
    ChartDoCommand(vEdgeArea;22006)
    ChartGetPen(vEdgeArea;vEdgeBox;$pattern;$color;$width)
    $r:=$r+" width "+Value to text($width)
    ChartDoCommand(vEdgeArea;2011)
    ChartGetDocumentSize(vEdgeArea;$w;$h)
    ChartGetPreferences(vEdgeArea;$dir;$alert;$type;$ask)
    $r:=$r+" preferences "+Value to text($w)+" x "+Value to text($h)+" "+Value to text($dir)+Value to text($alert)+" "+Value to text($type)
    ChartDoCommand(vEdgeArea;5010)
    $r:=$r+" corners "+Value to text(ChartLastError(vEdgeText))
    ChartDeleteOffscreenArea(vEdgeArea)
    Show alert($r)
    Quit
end method

method "Chart link dialogs check"
    vHlText:=""
    vHlArea:=ChartNewOffscreenArea
    vHlBox:=ChartNewRectangle(vHlArea;10;10;110;60;0)
    ChartLinkPictureFile(vHlArea;vHlBox;"")
    $r:="Links: publish "+Value to text(ChartLastError(vHlText))
    ChartLinkPictureFile(vHlArea;vHlBox;"")
    $r:=$r+" "+Value to text(ChartLastError(vHlText))
    ChartUnlinkFile(vHlArea;"")
    $r:=$r+" unlink "+Value to text(ChartLastError(vHlText))
    ChartUnlinkFile(vHlArea;"")
    $r:=$r+" "+Value to text(ChartLastError(vHlText))
    ChartOpenLinkedFile(vHlArea;"";$first)
    ChartOpenLinkedFile(vHlArea;"";$second)
    ChartSelectObjects(vHlArea;-1;0)
    ChartSelectLinked(vHlArea;"")
    $r:=$r+"; go to "+Value to text(ChartLastError(vHlText))+" "+Value to text(ChartCountObjects(vHlArea;0))
    ChartSelectObjects(vHlArea;-1;0)
    ChartDoCommand(vHlArea;6001)
    $r:=$r+"; field "+Value to text(ChartLastError(vHlText))
    vHlNote:=ChartNewText(vHlArea;10;100;300;100;"Due: ")
    ChartSetTextSelection(vHlArea;vHlNote;5;5)
    ChartDoCommand(vHlArea;6001)
    ChartGetTextSelection(vHlArea;vHlStart;vHlEnd)
    $r:=$r+" "+Value to text(ChartLastError(vHlText))+" "+Value to text(vHlStart)
    ChartSetTextSelection(vHlArea;-3;2;2)
    ChartDoCommand(vHlArea;6002)
    $r:=$r+" format "+Value to text(ChartLastError(vHlText))
    ChartSetTextSelection(vHlArea;-3;7;7)
    ChartDoCommand(vHlArea;6002)
    ChartGetTextSelection(vHlArea;vHlStart;vHlEnd)
    $r:=$r+" "+Value to text(ChartLastError(vHlText))+" "+Value to text(vHlEnd)
    ChartSetTextSelection(vHlArea;-3;7;7)
    ChartDoCommand(vHlArea;6002)
    $r:=$r+" "+Value to text(ChartLastError(vHlText))
    ChartDeleteOffscreenArea(vHlArea)
    Show alert($r)
    Quit
end method

method "Chart date axis check"
    Real array(aDtCats;3)
    String array(20;aDtSeries;1)
    aDtSeries{1}:="Shipped"
    Date array(aDtValues;3)
    For($i;1;3)
        aDtCats{$i}:=$i
    End for
    aDtValues{1}:=!01/01/2001!
    aDtValues{2}:=!06/15/2001!
    aDtValues{3}:=!01/01/2003!
    vDtArea:=ChartNewOffscreenArea
    vDtText:=""
    vDtChart:=ChartFromArrays(vDtArea;2;1;aDtCats;aDtSeries;aDtValues)
    $r:="Dates: made "+Value to text(ChartLastError(vDtText))
    ChartSelectObjects(vDtArea;vDtChart;1)
    ChartDoCommand(vDtArea;14002)
    ChartGetDateScale(vDtArea;vDtChart;$autoMin;$autoMax;$autoMajor;$autoMinor;$min;$max;$majU;$maj;$minU;$minS)
    $r:=$r+" scale "+Value to text(ChartLastError(vDtText))+" "+Value to text($autoMin)+Value to text($autoMax)+Value to text($autoMajor)+Value to text($autoMinor)
    $r:=$r+" "+Value to text($min)+" to "+Value to text($max)+" by "+Value to text($maj)+" of "+Value to text($majU)
    ChartDoCommand(vDtArea;14001)
    vDtBox:=ChartNewRectangle(vDtArea;20;30;120;90;0)
    vDtNote:=ChartNewText(vDtArea;200;30;300;60;"Due")
    ChartSelectObjects(vDtArea;-1;0)
    ChartSelectObjects(vDtArea;vDtBox;1)
    ChartSelectObjects(vDtArea;vDtNote;1)
    ChartResizeObject(vDtArea;0;150;40)
    ChartGetObjectBounds(vDtArea;vDtBox;$l;$t;$rt;$b)
    ChartGetObjectBounds(vDtArea;vDtNote;$l2;$t2;$rt2;$b2)
    $r:=$r+"; resized "+Value to text($rt-$l)+" "+Value to text($b-$t)+" "+Value to text($rt2-$l2)
    ChartDoCommand(vDtArea;2001)
    ChartGetObjectBounds(vDtArea;vDtBox;$l;$t;$rt;$b)
    ChartGetObjectBounds(vDtArea;vDtNote;$l2;$t2;$rt2;$b2)
    $r:=$r+" undone "+Value to text($l)+" "+Value to text($t)+" "+Value to text($rt-$l)+" "+Value to text($b-$t)+" "+Value to text($rt2-$l2)
    ChartDoCommand(vDtArea;2001)
    ChartGetObjectBounds(vDtArea;vDtBox;$l;$t;$rt;$b)
    $r:=$r+" redone "+Value to text($rt-$l)+" "+Value to text($b-$t)
    vDtDeep:=ChartFromArrays(vDtArea;100;1;aDtCats;aDtSeries;aDtCats)
    ChartSelectObjects(vDtArea;-1;0)
    ChartSelectObjects(vDtArea;vDtDeep;1)
    ChartDoCommand(vDtArea;16003)
    ChartGetAxisTitle(vDtArea;vDtDeep;2;$side;$style;$title)
    $r:=$r+"; deep title "+Value to text(ChartLastError(vDtText))+" "+Value to text($side)+" "+$title
    ChartGetAxisTitle(vDtArea;vDtDeep;0;$side;$style;$title)
    $r:=$r+" / "+$title
    vDtXY:=ChartFromArrays(vDtArea;80;1;aDtCats;aDtSeries;aDtCats)
    ChartSelectObjects(vDtArea;-1;0)
    ChartSelectObjects(vDtArea;vDtXY;1)
    ChartDoCommand(vDtArea;14001)
    ChartGetXScale(vDtArea;vDtXY;$autoMin;$autoMax;$autoMajor;$autoMinor;$min;$max;$major;$minor)
    $r:=$r+"; x "+Value to text(ChartLastError(vDtText))+" "+Value to text($autoMin)+Value to text($autoMax)+" "+Value to text($max)
    ChartGetValueScale(vDtArea;vDtXY;$autoMin;$autoMax;$autoMajor;$autoMinor;$min;$max;$major;$minor)
    $r:=$r+" y "+Value to text($autoMax)
    ChartLinkPictureFile(vDtArea;vDtBox;"dt-box.pict")
    $r:=$r+"; published "+Value to text(ChartLastError(vDtText))
    ChartSelectObjects(vDtArea;-1;0)
    ChartSelectObjects(vDtArea;vDtBox;1)
    ChartDoCommand(vDtArea;6009)
    $r:=$r+"; in use "+Value to text(ChartLastError(vDtText))
    ChartUnlinkFile(vDtArea;"dt-box.pict")
    $r:=$r+" "+Value to text(ChartLastError(vDtText))
    ChartDeleteOffscreenArea(vDtArea)
    Show alert($r)
    Quit
end method

method "Chart grid and XY tips check"
    Real array(aGrX;3)
    String array(20;aGrSeries;2)
    aGrSeries{1}:="Sales"
    aGrSeries{2}:="Costs"
    Real array(aGrValues;6)
    For($i;1;3)
        aGrX{$i}:=$i*1.5
        aGrValues{$i}:=7*$i
        aGrValues{$i+3}:=2*$i
    End for
    vGrArea:=ChartNewOffscreenArea
    vGrText:=""
    vGrChart:=ChartFromArrays(vGrArea;2;1;aGrX;aGrSeries;aGrValues)
    ChartSelectObjects(vGrArea;vGrChart;1)
    ChartDoCommand(vGrArea;15002)
    ChartDoCommand(vGrArea;15002)
    ChartDoCommand(vGrArea;15002)
    $r:="Grid and tips: grid "+Value to text(ChartLastError(vGrText))
    vGrXY:=ChartFromArrays(vGrArea;8;1;aGrX;aGrSeries;aGrValues)
    ChartSelectObjects(vGrArea;-1;0)
    ChartSelectObjects(vGrArea;vGrXY;1)
    ChartGetLabelFormats(vGrArea;vGrXY;$flags;$bar;$mode;$valueMode;$tipFormat;$xFormat;$short)
    $r:=$r+"; xy "+Value to text(ChartLastError(vGrText))+" "+Value to text($flags)+" ["+$xFormat+"]"
    ChartDoCommand(vGrArea;4017)
    ChartGetLabelFormats(vGrArea;vGrXY;$flags;$bar;$mode;$valueMode;$tipFormat;$xFormat;$short)
    $r:=$r+"; ok "+Value to text($flags)+" ["+$tipFormat+"] ["+$xFormat+"]"
    ChartDoCommand(vGrArea;4017)
    ChartGetLabelFormats(vGrArea;vGrXY;$flags;$bar;$mode;$valueMode;$tipFormat;$xFormat;$short)
    $r:=$r+"; cancelled "+Value to text($flags)+" ["+$xFormat+"]"
    ChartDeleteOffscreenArea(vGrArea)
    Show alert($r)
    Quit
end method

user Inga password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Chart grid and XY tips check"
method "Chart options check"
    Real array(aOpX;3)
    String array(20;aOpSeries;2)
    aOpSeries{1}:="Sales"
    aOpSeries{2}:="Costs"
    Real array(aOpValues;6)
    For($i;1;3)
        aOpX{$i}:=$i
        aOpValues{$i}:=5*$i
        aOpValues{$i+3}:=3*$i
    End for
    vOpArea:=ChartNewOffscreenArea
    vOpText:=""
    vOpPie:=ChartFromArrays(vOpArea;6;1;aOpX;aOpSeries;aOpValues)
    ChartSelectObjects(vOpArea;vOpPie;1)
    $r:="Options:"
    For($i;1;4)
        ChartDoCommand(vOpArea;4010)
        $r:=$r+" "+Value to text(ChartLastError(vOpText))
    End for
    vOpXY:=ChartFromArrays(vOpArea;8;1;aOpX;aOpSeries;aOpValues)
    ChartSelectObjects(vOpArea;-1;0)
    ChartSelectObjects(vOpArea;vOpXY;1)
    For($i;1;3)
        ChartDoCommand(vOpArea;4010)
        $r:=$r+" "+Value to text(ChartLastError(vOpText))
    End for
    ChartDeleteOffscreenArea(vOpArea)
    Show alert($r)
    Quit
end method

user Jana password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Chart options check"
method "Chart type options check"
    Real array(aToX;4)
    String array(20;aToSeries;2)
    aToSeries{1}:="Sales"
    aToSeries{2}:="Costs"
    Real array(aToValues;8)
    For($i;1;4)
        aToX{$i}:=$i
        aToValues{$i}:=10*$i
        aToValues{$i+4}:=5*$i
    End for
    Integer array(aToTypes;10)
    aToTypes{1}:=2
    aToTypes{2}:=4
    aToTypes{3}:=1
    aToTypes{4}:=3
    aToTypes{5}:=100
    aToTypes{6}:=105
    aToTypes{7}:=104
    aToTypes{8}:=101
    aToTypes{9}:=102
    aToTypes{10}:=103
    vToArea:=ChartNewOffscreenArea
    vToText:=""
    For($t;1;10)
        vToChart:=ChartFromArrays(vToArea;aToTypes{$t};1;aToX;aToSeries;aToValues)
        ChartSelectObjects(vToArea;-1;0)
        ChartSelectObjects(vToArea;vToChart;1)
        $r:="Options "+Value to text(aToTypes{$t})+":"
        For($n;1;2)
            ChartDoCommand(vToArea;4010)
            $r:=$r+" "+Value to text(ChartLastError(vToText))
            Integer array(aToOptions;0)
            ChartGetOptions(vToArea;vToChart;aToOptions)
            For($k;1;Array size(aToOptions))
                $r:=$r+","+Value to text(aToOptions{$k})
            End for
            ChartGetValueScale(vToArea;vToChart;$autoMin;$autoMax;$autoMajor;$autoMinor;$min;$max;$major;$minor)
            $r:=$r+" type "+Value to text(ChartGetType(vToArea;vToChart))+" max "+Value to text($max)
        End for
        Show alert($r)
    End for
    ChartDeleteOffscreenArea(vToArea)
    Quit
end method

user Kira password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Chart type options check"
user Hana password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Chart date axis check"
user Gwen password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Chart link dialogs check"
user Faye password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Chart dialog edges check"
user Erik password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Chart creation check"
user Dana password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Chart dialogs check"
)kq";

// The window's top left as the line that told of it gives it.
DialogWindow WindowOf(const std::string& line)
{
    DialogWindow w;
    const size_t at = line.rfind(" at ");
    if (at != std::string::npos)
        std::istringstream(line.substr(at + 4)) >> w.h >> w.v;
    return w;
}

std::string Shown(const char* form)
{
    return std::string("kqclient: dialog shown: ") + form + " at ";
}

class ChartDialogsTest : public kqtest::AnsweredDialogTest {
protected:
    ChartDialogsTest()
    {
        fStructureOptions = PluginLine() + kMethods;
        fQuickStart = true;
        fServeSampleRecords = true;
    }
};

TEST_F(ChartDialogsTest, EachDialogChangesTheChartOnlyOnOk)
{
    const auto shot = [&](const char* name) { return "screenshot " + fFolder + "/" + name + ".png\n"; };
    using Step = kqtest::AnsweredDialogTest::Step;
    const auto at = [](const std::string& line, int32_t h, int32_t v) { return Click(WindowOf(line), h, v); };
    std::vector<Step> steps = {
        // The type dialog: the pie button, then Cancel.
        { Shown("ct_ChartType"),
            [&](const DialogWindow&, const std::string& line) {
                return kqtest::kIdle + at(line, 160, 81) + kqtest::kIdle + at(line, 385, 184);
            } },
        // The value labels: a format typed.
        { Shown("ct_Values"),
            [&](const DialogWindow&, const std::string& line) {
                return kqtest::kIdle + at(line, 200, 160) + kqtest::TypedKeys("0.0") + kqtest::kIdle + shot("values")
                    + at(line, 348, 196);
            } },
        // The legend: the place at the right's middle, the last series first.
        { Shown("ct_Legend"),
            [&](const DialogWindow&, const std::string& line) {
                return kqtest::kIdle + at(line, 320, 217) + kqtest::kIdle + at(line, 250, 67) + kqtest::kIdle
                    + shot("legend") + at(line, 408, 274);
            } },
        // The category axis: reversed.
        { Shown("ct_2DAxisCategory"),
            [&](const DialogWindow&, const std::string& line) {
                return kqtest::kIdle + at(line, 24, 219) + kqtest::kIdle + shot("category") + at(line, 368, 276);
            } },
        // The category axis's title typed.
        { Shown("ct_Titles"),
            [&](const DialogWindow&, const std::string& line) {
                return kqtest::kIdle + at(line, 200, 48) + kqtest::TypedKeys("Months") + kqtest::kIdle + shot("title")
                    + at(line, 328, 146);
            } },
        // The legend again: another place pressed, then Cancel.
        { Shown("ct_Legend"),
            [&](const DialogWindow&, const std::string& line) {
                return kqtest::kIdle + at(line, 250, 157) + kqtest::kIdle + at(line, 315, 274);
            } },
        // The value axis: a maximum typed over the automatic one.
        { Shown("ct_2DAxisValues"),
            [&](const DialogWindow&, const std::string& line) {
                return kqtest::kIdle + at(line, 150, 76) + kqtest::kEndKey + kqtest::Repeated(kqtest::kBackspaceKey, 8)
                    + kqtest::TypedKeys("50") + kqtest::kIdle + shot("values-axis") + at(line, 408, 316);
            } },
        // The depth: both offsets typed over.
        { Shown("ct_Depth"),
            [&](const DialogWindow&, const std::string& line) {
                return kqtest::kIdle + at(line, 200, 48) + kqtest::kEndKey + kqtest::Repeated(kqtest::kBackspaceKey, 6)
                    + kqtest::TypedKeys("-20") + kqtest::kIdle + at(line, 200, 78) + kqtest::kEndKey
                    + kqtest::Repeated(kqtest::kBackspaceKey, 6) + kqtest::TypedKeys("15") + kqtest::kIdle
                    + shot("depth") + at(line, 413, 148);
            } },
        // The tips: no category, in the tool bar, a format chosen by name.
        { Shown("ct_Tips"),
            [&](const DialogWindow&, const std::string& line) {
                return kqtest::kIdle + at(line, 24, 45) + kqtest::kIdle + at(line, 220, 45) + kqtest::kIdle
                    + at(line, 200, 200) + kqtest::TypedKeys("0.00") + kqtest::kIdle + shot("tips") + at(line, 368, 230);
            } },
        { Shown("ct_ChartType"),
            [&](const DialogWindow&, const std::string& line) {
                return kqtest::kIdle + at(line, 290, 81) + kqtest::kIdle + shot("type") + at(line, 483, 184);
            } },
        // The three-dimensional chart's view: the angles typed over (the
        // rulers follow), then the second ruler dragged past its end (its
        // entry and the preview follow it on the way, and the entry takes
        // the ruler's last value, the largest).
        { Shown("ct_3DView"),
            [&](const DialogWindow&, const std::string& line) {
                const DialogWindow w = WindowOf(line);
                return kqtest::kIdle + at(line, 200, 48) + kqtest::kEndKey + kqtest::Repeated(kqtest::kBackspaceKey, 6)
                    + kqtest::TypedKeys("40") + kqtest::kIdle + at(line, 200, 118) + kqtest::kEndKey
                    + kqtest::Repeated(kqtest::kBackspaceKey, 6) + kqtest::TypedKeys("30") + kqtest::kIdle
                    + shot("view-typed") + kqtest::PointerLine("press", w.h + 120, w.v + 145)
                    + kqtest::PointerLine("move", w.h + 200, w.v + 146) + kqtest::kIdle + shot("view-dragging")
                    + kqtest::PointerLine("move", w.h + 300, w.v + 146)
                    + kqtest::PointerLine("release", w.h + 300, w.v + 146) + kqtest::kIdle + shot("view")
                    + at(line, 157, 192);
            } },
        // The three-dimensional value axis: a maximum typed over the automatic one.
        { Shown("ct_3DAxisValues"),
            [&](const DialogWindow&, const std::string& line) {
                return kqtest::kIdle + at(line, 150, 76) + kqtest::kEndKey + kqtest::Repeated(kqtest::kBackspaceKey, 8)
                    + kqtest::TypedKeys("80") + kqtest::kIdle + shot("deep-values") + at(line, 408, 286);
            } },
        // The series axis, confirmed as it is.
        { Shown("ct_3DAxisCatSeries"),
            [&](const DialogWindow&, const std::string& line) {
                return kqtest::kIdle + shot("deep-series") + at(line, 368, 206);
            } },
        // The line width of the selected chart: 3 points typed.
        { Shown("ct_LineWidth"),
            [&](const DialogWindow&, const std::string& line) {
                return kqtest::kIdle + at(line, 200, 48) + kqtest::kEndKey + kqtest::Repeated(kqtest::kBackspaceKey, 4)
                    + kqtest::TypedKeys("3") + kqtest::kIdle + shot("line-width") + at(line, 248, 86);
            } },
        // Both charts aligned on their right and top edges.
        { Shown("ct_AlignObjects"),
            [&](const DialogWindow&, const std::string& line) {
                return kqtest::kIdle + at(line, 30, 111) + kqtest::kIdle + at(line, 196, 67) + kqtest::kIdle
                    + shot("align") + at(line, 288, 146);
            } },
    };
    const std::string output = RunAnswering({}, "ct_ChartType", std::move(steps), "Dana");
    EXPECT_NE(output.find("kqclient: alert: Dialogs: type 2 labels 0.0 legend 1010 at 8 reversed 1 title Months "
                          "legend 8 scale 10 50 depth -20 15 tips 60 0.00 type 4 view 40 90 deep 10 80 0 width 3 aligned 0 0 100 refused 0 3\n"),
        std::string::npos)
        << output;
    const std::pair<const char*, const char*> goldens[] = { { "type", "dialog-ct_ChartType" },
        { "values", "dialog-ct_Values" }, { "legend", "dialog-ct_Legend" }, { "category", "dialog-ct_2DAxisCategory" },
        { "title", "dialog-ct_Titles" }, { "values-axis", "dialog-ct_2DAxisValues" }, { "depth", "dialog-ct_Depth" },
        { "tips", "dialog-ct_Tips" }, { "view-typed", "dialog-ct_3DView-typed" }, { "view-dragging", "dialog-ct_3DView-dragging" }, { "view", "dialog-ct_3DView" }, { "deep-values", "dialog-ct_3DAxisValues" },
        { "deep-series", "dialog-ct_3DAxisCatSeries" }, { "line-width", "dialog-ct_LineWidth" },
        { "align", "dialog-ct_AlignObjects" } };
    for (const auto& [shotName, golden] : goldens)
        ExpectGolden(fFolder + "/" + shotName + ".png", golden);
}

// The grid lines of the value axis: the minor lines pressed on and OK;
// opened again, the dialog shows them on, and the major lines pressed off
// and cancelled leave them as they were (the third opening shows the
// same). An XY chart's tips (the category and the values shown, its one
// curve's name not): the series pressed on and the X values' format typed,
// OK stores both, read back through the language; opened again it shows
// them, and the values pressed off (their formats dim) and cancelled keep
// them.
TEST_F(ChartDialogsTest, TheGridLinesAndAnXYChartsTipsChangeOnlyOnOk)
{
    const auto at = [](const std::string& line, int32_t h, int32_t v) { return Click(WindowOf(line), h, v); };
    const auto shot = [&](const char* name) { return "screenshot " + fFolder + "/" + name + ".png\n"; };
    std::vector<Step> steps = {
        { Shown("ct_GridLines"),
            [&](const DialogWindow&, const std::string& line) {
                return kqtest::kIdle + at(line, 30, 71) + kqtest::kIdle + shot("grid") + at(line, 248, 106);
            } },
        { Shown("ct_GridLines"),
            [&](const DialogWindow&, const std::string& line) {
                return kqtest::kIdle + shot("grid-again") + at(line, 30, 47) + kqtest::kIdle + at(line, 155, 106);
            } },
        { Shown("ct_GridLines"),
            [&](const DialogWindow&, const std::string& line) {
                return kqtest::kIdle + shot("grid-kept") + at(line, 155, 106);
            } },
        { Shown("ct_TipsXY"),
            [&](const DialogWindow&, const std::string& line) {
                return kqtest::kIdle + at(line, 24, 67) + kqtest::kIdle + at(line, 200, 258)
                    + kqtest::TypedKeys("0.0") + kqtest::kIdle + shot("tips-xy") + at(line, 368, 290);
            } },
        { Shown("ct_TipsXY"),
            [&](const DialogWindow&, const std::string& line) {
                return kqtest::kIdle + at(line, 24, 89) + kqtest::kIdle + shot("tips-xy-off") + at(line, 275, 290);
            } },
    };
    const std::string output = RunAnswering({}, "ct_GridLines", std::move(steps), "Inga");
    EXPECT_NE(output.find("kqclient: alert: Grid and tips: grid 0; xy 0 5 []; ok 7 [] [0.0]; cancelled 7 [0.0]\n"),
        std::string::npos)
        << output;
    ExpectGolden(fFolder + "/grid.png", "dialog-ct_GridLines");
    ExpectGolden(fFolder + "/grid-again.png", "dialog-ct_GridLines-again");
    ExpectGolden(fFolder + "/grid-kept.png", "dialog-ct_GridLines-again");
    ExpectGolden(fFolder + "/tips-xy.png", "dialog-ct_TipsXY");
    ExpectGolden(fFolder + "/tips-xy-off.png", "dialog-ct_TipsXY-off");
}

// The Chart menu's Options: a pie's start angle typed (90) and OK is the
// pie's (the dialog opened again shows it); 400 typed and OK is none, and
// 45 typed and cancelled changes nothing (opened again it still shows 90).
// An XY chart's squares joined by a line with their regression lines, OK,
// show when it opens again; no marker and no line pressed: OK is not
// offered, and the cancel keeps the options (opened again: the same).
TEST_F(ChartDialogsTest, TheOptionsOfAPieAndAnXYChartChangeOnlyOnOk)
{
    const auto at = [](const std::string& line, int32_t h, int32_t v) { return Click(WindowOf(line), h, v); };
    const auto shot = [&](const char* name) { return "screenshot " + fFolder + "/" + name + ".png\n"; };
    const auto typed = [&](const std::string& line, const char* text) {
        return kqtest::kIdle + at(line, 200, 48) + kqtest::kEndKey + kqtest::Repeated(kqtest::kBackspaceKey, 4)
            + kqtest::TypedKeys(text) + kqtest::kIdle;
    };
    std::vector<Step> steps = {
        { Shown("ct_PieOptions"),
            [&](const DialogWindow&, const std::string& line) { return typed(line, "90") + at(line, 248, 86); } },
        { Shown("ct_PieOptions"),
            [&](const DialogWindow&, const std::string& line) {
                return kqtest::kIdle + shot("pie") + typed(line, "400") + at(line, 248, 86);
            } },
        { Shown("ct_PieOptions"),
            [&](const DialogWindow&, const std::string& line) {
                return kqtest::kIdle + shot("pie-refused") + typed(line, "45") + at(line, 155, 86);
            } },
        { Shown("ct_PieOptions"),
            [&](const DialogWindow&, const std::string& line) {
                return kqtest::kIdle + shot("pie-kept") + at(line, 155, 86);
            } },
        { Shown("CT_XYOptions"),
            [&](const DialogWindow&, const std::string& line) {
                return kqtest::kIdle + at(line, 50, 111) + kqtest::kIdle + at(line, 250, 89) + kqtest::kIdle
                    + at(line, 30, 159) + kqtest::kIdle + at(line, 368, 196);
            } },
        { Shown("CT_XYOptions"),
            [&](const DialogWindow&, const std::string& line) {
                return kqtest::kIdle + shot("xy") + at(line, 50, 67) + kqtest::kIdle + at(line, 250, 67)
                    + kqtest::kIdle + shot("xy-nothing") + at(line, 368, 196) + kqtest::kIdle + at(line, 275, 196);
            } },
        { Shown("CT_XYOptions"),
            [&](const DialogWindow&, const std::string& line) {
                return kqtest::kIdle + shot("xy-kept") + at(line, 275, 196);
            } },
    };
    const std::string output = RunAnswering({}, "ct_PieOptions", std::move(steps), "Jana");
    EXPECT_NE(output.find("kqclient: alert: Options: 0 0 0 0 0 0 0\n"), std::string::npos) << output;
    ExpectGolden(fFolder + "/pie.png", "dialog-ct_PieOptions");
    ExpectGolden(fFolder + "/pie-refused.png", "dialog-ct_PieOptions");
    ExpectGolden(fFolder + "/pie-kept.png", "dialog-ct_PieOptions");
    ExpectGolden(fFolder + "/xy.png", "dialog-CT_XYOptions");
    ExpectGolden(fFolder + "/xy-kept.png", "dialog-CT_XYOptions");
    ExpectGolden(fFolder + "/xy-nothing.png", "dialog-CT_XYOptions-nothing");
}

// The Chart menu's Options of the other types, each opened twice: the first
// time changed and confirmed, the second shown as the chart keeps it,
// changed and cancelled; the options lists the method reads after each
// (and the type, and the value axis's maximum) show the first change only.
// A column chart stacked to 100 percent across with a gap of 25; a line
// chart of markers alone, stacked, across (the marker chart); an area
// chart stacked to 100 percent across; a picture chart stacked across
// with a gap of 10 and its pictures as wide as their bars; a 3D column
// chart of 60 percent wide categories, tops only; square spikes; upside
// down triangles drawn at zero, their rows 40 percent deep; 3D lines and
// areas 30 and 50 percent deep; a surface with its walls.
TEST_F(ChartDialogsTest, TheOptionsOfEveryOtherTypeChangeOnlyOnOk)
{
    const auto at = [](const std::string& line, int32_t h, int32_t v) { return Click(WindowOf(line), h, v); };
    const auto shot = [&](const std::string& name) { return kqtest::kIdle + "screenshot " + fFolder + "/" + name + ".png\n"; };
    const auto typed = [&](const std::string& line, int32_t h, int32_t v, const char* text) {
        return kqtest::kIdle + at(line, h, v) + kqtest::kEndKey + kqtest::Repeated(kqtest::kBackspaceKey, 4)
            + kqtest::TypedKeys(text) + kqtest::kIdle;
    };
    // Presses one after the other, each taken before the next.
    const auto presses = [&](const std::string& line, std::vector<std::pair<int32_t, int32_t>> points) {
        std::string input;
        for (const auto& [h, v] : points)
            input += kqtest::kIdle + at(line, h, v);
        return input + kqtest::kIdle;
    };
    using Input = std::function<std::string(const DialogWindow&, const std::string&)>;
    const auto step = [&](const char* form, Input input) { return Step { Shown(form), std::move(input) }; };
    std::vector<Step> steps = {
        step("ct_ColumnOptions",
            [&](const DialogWindow&, const std::string& l) {
                return presses(l, { { 40, 47 }, { 60, 69 }, { 40, 91 } }) + typed(l, 220, 152, "25") + at(l, 268, 188);
            }),
        step("ct_ColumnOptions",
            [&](const DialogWindow&, const std::string& l) {
                return shot("column") + presses(l, { { 40, 47 } }) + at(l, 175, 188);
            }),
        step("ct_LineChartOptions",
            [&](const DialogWindow&, const std::string& l) {
                return presses(l, { { 40, 47 }, { 40, 121 }, { 40, 143 } }) + at(l, 268, 176);
            }),
        step("ct_LineChartOptions",
            [&](const DialogWindow&, const std::string& l) {
                return shot("line") + presses(l, { { 40, 69 }, { 40, 121 } }) + at(l, 175, 176);
            }),
        step("ct_AreaChartOptions",
            [&](const DialogWindow&, const std::string& l) {
                return presses(l, { { 40, 47 }, { 60, 69 }, { 40, 91 } }) + at(l, 268, 124);
            }),
        step("ct_AreaChartOptions",
            [&](const DialogWindow&, const std::string& l) {
                return shot("area") + presses(l, { { 40, 47 } }) + at(l, 175, 124);
            }),
        step("ct_PictureChartOptions",
            [&](const DialogWindow&, const std::string& l) {
                return presses(l, { { 40, 47 }, { 40, 91 } }) + typed(l, 220, 152, "10") + at(l, 273, 245)
                    + kqtest::Repeated(kqtest::kDownKey, 2) + kqtest::kReturnKey + kqtest::kIdle + at(l, 368, 312);
            }),
        step("ct_PictureChartOptions",
            [&](const DialogWindow&, const std::string& l) {
                return shot("picture") + presses(l, { { 40, 47 } }) + at(l, 275, 312);
            }),
        step("ct_3DColumnOptions",
            [&](const DialogWindow&, const std::string& l) {
                return presses(l, { { 40, 89 } }) + typed(l, 150, 114, "60") + presses(l, { { 40, 145 } })
                    + at(l, 368, 178);
            }),
        step("ct_3DColumnOptions",
            [&](const DialogWindow&, const std::string& l) {
                return shot("column3d") + presses(l, { { 240, 89 }, { 40, 145 } }) + at(l, 275, 178);
            }),
        step("ct_3DSpikeOptions",
            [&](const DialogWindow&, const std::string& l) { return presses(l, { { 40, 69 } }) + at(l, 248, 102); }),
        step("ct_3DSpikeOptions",
            [&](const DialogWindow&, const std::string& l) {
                return shot("spike") + presses(l, { { 40, 47 } }) + at(l, 155, 102);
            }),
        step("ct_3DTriangleOptions",
            [&](const DialogWindow&, const std::string& l) {
                return presses(l, { { 40, 69 } }) + typed(l, 276, 50, "40") + presses(l, { { 40, 101 }, { 40, 123 } })
                    + at(l, 268, 158);
            }),
        step("ct_3DTriangleOptions",
            [&](const DialogWindow&, const std::string& l) {
                return shot("triangle") + presses(l, { { 40, 101 } }) + at(l, 175, 158);
            }),
        step("ct_3DLineOptions",
            [&](const DialogWindow&, const std::string& l) {
                return presses(l, { { 40, 69 } }) + typed(l, 276, 50, "30") + at(l, 268, 102);
            }),
        step("ct_3DLineOptions",
            [&](const DialogWindow&, const std::string& l) {
                return shot("line3d") + presses(l, { { 40, 47 } }) + at(l, 175, 102);
            }),
        step("ct_3DAreaOptions",
            [&](const DialogWindow&, const std::string& l) {
                return presses(l, { { 40, 69 } }) + typed(l, 276, 50, "50") + at(l, 268, 102);
            }),
        step("ct_3DAreaOptions",
            [&](const DialogWindow&, const std::string& l) {
                return shot("area3d") + presses(l, { { 40, 47 } }) + at(l, 175, 102);
            }),
        step("ct_3DSurfaceOptions",
            [&](const DialogWindow&, const std::string& l) { return presses(l, { { 40, 47 } }) + at(l, 248, 80); }),
        step("ct_3DSurfaceOptions",
            [&](const DialogWindow&, const std::string& l) {
                return shot("surface") + presses(l, { { 40, 47 } }) + at(l, 155, 80);
            }),
    };
    const std::string output = RunAnswering({}, "ct_ColumnOptions", std::move(steps), "Kira");
    // Per type: the command's error, the options list, the type and the
    // value axis's maximum, after OK and after the cancel.
    for (const char* shown : { "2: 0,1,2,100,25 type 2 max 100 0,1,2,100,25 type 2 max 100",
             "4: 0,1,1,1 type 5 max 60 0,1,1,1 type 5 max 60", "1: 0,1,2 type 1 max 100 0,1,2 type 1 max 100",
             "3: 0,1,1,100,10,1,2,1,1 type 3 max 60 0,1,1,100,10,1,2,1,1 type 3 max 60",
             "100: 0,0,1,60,75,1 type 100 max 40 0,0,1,60,75,1 type 100 max 40",
             "105: 0,1 type 105 max 40 0,1 type 105 max 40", "104: 0,1,1,0,40 type 104 max 40 0,1,1,0,40 type 104 max 40",
             "101: 0,0,30 type 101 max 40 0,0,30 type 101 max 40", "102: 0,0,50 type 102 max 40 0,0,50 type 102 max 40",
             "103: 0,0 type 103 max 40 0,0 type 103 max 40" })
        EXPECT_NE(output.find(std::string("kqclient: alert: Options ") + shown + "\n"), std::string::npos)
            << shown << "\n" << output;
    for (const char* name : { "column", "line", "area", "picture", "column3d", "spike", "triangle", "line3d", "area3d",
             "surface" })
        ExpectGolden(fFolder + "/" + name + ".png", std::string("dialog-options-") + name);
}

// The creation dialog: cancelled, nothing is made; then the orders' table
// chosen, its Customer field double-clicked (the X axis) and its Total
// field double-clicked (a series), and OK makes the column chart of the
// totals per customer, its series named after the field; then, with a
// tab-delimited table on the clipboard, "From the clipboard" lists its
// columns, and OK makes a chart of the first and third, the series named by
// the text's first line.
TEST_F(ChartDialogsTest, TheCreationDialogMakesAChartOfTheFieldsAssigned)
{
    const auto shot = [&](const char* name) { return "screenshot " + fFolder + "/" + name + ".png\n"; };
    const auto at = [](const std::string& line, int32_t h, int32_t v) { return Click(WindowOf(line), h, v); };
    // Row r of the field list.
    const auto row = [](int32_t r) { return 325 + 1 + 18 * (r - 1) + 9; };
    std::vector<Step> steps = {
        { Shown("ct_GraphCreation"),
            [&](const DialogWindow&, const std::string& line) { return kqtest::kIdle + at(line, 410, 496); } },
        { Shown("ct_GraphCreation"),
            [&](const DialogWindow&, const std::string& line) {
                // The third table (Orders) from the pop-up.
                return kqtest::kIdle + at(line, 150, 289) + kqtest::Repeated(kqtest::kDownKey, 3) + kqtest::kReturnKey
                    + kqtest::kIdle + kqtest::DoubleClick(WindowOf(line), 60, row(1)) + kqtest::kIdle
                    + kqtest::DoubleClick(WindowOf(line), 60, row(2)) + kqtest::kIdle + shot("creation")
                    + at(line, 500, 496);
            } },
        { Shown("ct_GraphCreation"),
            [&](const DialogWindow&, const std::string& line) {
                // From the clipboard: the months onto X, the costs (the
                // third column) as the series.
                return kqtest::kIdle + at(line, 320, 207) + kqtest::kIdle
                    + kqtest::DoubleClick(WindowOf(line), 60, row(1)) + kqtest::kIdle
                    + kqtest::DoubleClick(WindowOf(line), 60, row(3)) + kqtest::kIdle + shot("clipboard")
                    + at(line, 500, 496);
            } },
    };
    const std::string output = RunAnswering({}, "ct_GraphCreation", std::move(steps), "Erik");
    EXPECT_NE(output.find("kqclient: alert: Made: 20 0 0 1 type 2 series Total clipboard 0 2 series Costs\n"),
        std::string::npos)
        << output;
    ExpectGolden(fFolder + "/creation.png", "dialog-ct_GraphCreation");
    ExpectGolden(fFolder + "/clipboard.png", "dialog-ct_GraphCreation-clipboard");
}

// The edges of the dialogs, each confirmed unchanged: a markers chart (5)
// opens on the line button and becomes a line chart (4); a column chart's
// value labels at code 7 show no item and keep it; a minimum of -5 on a
// value axis switched to a logarithmic scale shows 0.0001 and is kept as
// -4 decades (the dialog opened again shows 0.0001, not automatic; the
// linear scale's command refuses the logarithmic one, 55); a quarter-point line
// opens as 0 points and stores 0; in the preferences a press on the
// preview's second page makes the document two pages by one, then a width of 50 points
// becomes 72 and a height of 5000 the largest, 3500, and pages across first
// and the alert are chosen; the selected rectangle's corners open at 0
// points.
TEST_F(ChartDialogsTest, DialogsConfirmedUnchangedKeepTheirEdges)
{
    const auto at = [](const std::string& line, int32_t h, int32_t v) { return Click(WindowOf(line), h, v); };
    const auto shot = [&](const char* name) { return "screenshot " + fFolder + "/" + name + ".png\n"; };
    std::vector<Step> steps = {
        { Shown("ct_ChartType"),
            [&](const DialogWindow&, const std::string& line) {
                return kqtest::kIdle + shot("markers-type") + at(line, 483, 184);
            } },
        { Shown("ct_Values"),
            [&](const DialogWindow&, const std::string& line) {
                return kqtest::kIdle + shot("labels-seven") + at(line, 348, 196);
            } },
        // The value axis: a minimum of -5 typed, then the logarithmic scale.
        { Shown("ct_2DAxisValues"),
            [&](const DialogWindow&, const std::string& line) {
                return kqtest::kIdle + at(line, 150, 48) + kqtest::kEndKey + kqtest::Repeated(kqtest::kBackspaceKey, 8)
                    + kqtest::TypedKeys("-5") + kqtest::kIdle + at(line, 330, 49) + kqtest::kIdle + shot("log")
                    + at(line, 408, 316);
            } },
        // Opened again: the minimum kept, 10 to the power -4, not automatic.
        { Shown("ct_2DAxisValues"),
            [&](const DialogWindow&, const std::string& line) {
                return kqtest::kIdle + shot("log-again") + at(line, 315, 316);
            } },
        { Shown("ct_LineWidth"),
            [&](const DialogWindow&, const std::string& line) { return kqtest::kIdle + at(line, 248, 86); } },
        { Shown("ct_Preferences"),
            [&](const DialogWindow&, const std::string& line) {
                // A drag over the preview: the grid follows the page under
                // the mouse (five pages by three on the way), and at the
                // release on the second page across in the first row the
                // document is two pages by one; then the sides typed over.
                const DialogWindow w = WindowOf(line);
                return kqtest::kIdle + shot("preferences") + kqtest::PointerLine("press", w.h + 386, w.v + 44)
                    + kqtest::PointerLine("move", w.h + 400, w.v + 54) + kqtest::PointerLine("move", w.h + 410, w.v + 62)
                    + kqtest::kIdle + shot("preferences-dragging") + kqtest::PointerLine("move", w.h + 386, w.v + 44)
                    + kqtest::PointerLine("release", w.h + 386, w.v + 44) + kqtest::kIdle
                    + shot("preferences-pressed") + at(line, 200, 72)
                    + kqtest::Repeated(kqtest::kBackspaceKey, 6) + kqtest::TypedKeys("50") + at(line, 200, 102) + kqtest::Repeated(kqtest::kBackspaceKey, 6)
                    + kqtest::TypedKeys("5000") + at(line, 200, 187) + at(line, 100, 45) + at(line, 313, 226);
            } },
        { Shown("ct_RoundCorners"),
            [&](const DialogWindow&, const std::string& line) {
                return kqtest::kIdle + shot("corners") + at(line, 200, 48) + kqtest::Repeated(kqtest::kBackspaceKey, 4)
                    + kqtest::TypedKeys("12") + at(line, 248, 86);
            } },
    };
    const std::string output = RunAnswering({}, "ct_ChartType", std::move(steps), "Faye");
    EXPECT_NE(output.find("kqclient: alert: Edges: type 4 labels 7 log 55 width 0 preferences 72 x 3500 11 0 corners 0\n"),
        std::string::npos)
        << output;
    ExpectGolden(fFolder + "/markers-type.png", "dialog-ct_ChartType-markers");
    ExpectGolden(fFolder + "/labels-seven.png", "dialog-ct_Values-no-position");
    ExpectGolden(fFolder + "/log.png", "dialog-ct_2DAxisValues-log");
    ExpectGolden(fFolder + "/log-again.png", "dialog-ct_2DAxisValues-log-again");
    ExpectGolden(fFolder + "/preferences.png", "dialog-ct_Preferences");
    ExpectGolden(fFolder + "/preferences-pressed.png", "dialog-ct_Preferences-pressed");
    ExpectGolden(fFolder + "/preferences-dragging.png", "dialog-ct_Preferences-dragging");
    ExpectGolden(fFolder + "/corners.png", "dialog-ct_RoundCorners");
}

// A column chart of dates has a date scale: its value-axis dialog shows
// the bounds as dates and the steps' units; a minimum typed as a date, the
// major unit chosen (years) and a step of 1 typed are the user's (not
// automatic) and read back through the language; the category axis shows
// its crossing value as a date. Then a method resizes a rectangle and a
// text at once; the area's undo gives both back their sizes and places,
// and the redo sizes them again. A three-dimensional chart's value title
// (the Titles menu's third item) takes the text typed and reads back
// through the language (its third axis, on the near side of an upright
// axis); its category title stays empty. An XY chart's first axis opens
// the value-axis dialog on its x scale (no crossing category to enter): a
// maximum typed there is the x scale's, the y scale stays automatic. The
// Object menu's publish item given the name of a publication the area has
// tells so in the link alert and publishes nothing.
TEST_F(ChartDialogsTest, ADateAxisShowsAndTakesDatesAndUnits)
{
    const auto at = [](const std::string& line, int32_t h, int32_t v) { return Click(WindowOf(line), h, v); };
    const auto shot = [&](const char* name) { return "screenshot " + fFolder + "/" + name + ".png\n"; };
    std::vector<Step> steps = {
        { Shown("ct_2DAxisValues"),
            [&](const DialogWindow&, const std::string& line) {
                return kqtest::kIdle + shot("dates-shown") + at(line, 150, 48) + kqtest::kEndKey
                    + kqtest::Repeated(kqtest::kBackspaceKey, 12) + kqtest::TypedKeys("1/1/2000") + kqtest::kIdle
                    + at(line, 378, 133) + kqtest::Repeated(kqtest::kDownKey, 4) + kqtest::kReturnKey + kqtest::kIdle
                    + at(line, 150, 132) + kqtest::kEndKey + kqtest::Repeated(kqtest::kBackspaceKey, 8)
                    + kqtest::TypedKeys("1") + kqtest::kIdle + shot("dates-typed") + at(line, 408, 316);
            } },
        { Shown("ct_2DAxisCategory"),
            [&](const DialogWindow&, const std::string& line) {
                return kqtest::kIdle + shot("dates-category") + at(line, 368, 276);
            } },
        // The three-dimensional chart's value title typed.
        { Shown("ct_Titles"),
            [&](const DialogWindow&, const std::string& line) {
                return kqtest::kIdle + at(line, 200, 48) + kqtest::TypedKeys("Sales") + kqtest::kIdle
                    + shot("deep-title") + at(line, 328, 146);
            } },
        // The XY chart's first axis: a maximum typed over the automatic one.
        { Shown("ct_2DAxisValues"),
            [&](const DialogWindow&, const std::string& line) {
                return kqtest::kIdle + shot("xy-first") + at(line, 150, 76) + kqtest::kEndKey
                    + kqtest::Repeated(kqtest::kBackspaceKey, 8) + kqtest::TypedKeys("9") + kqtest::kIdle
                    + at(line, 408, 316);
            } },
        // The Object menu's publish item given a name in use.
        { Shown("ct_HLPublish"),
            [&](const DialogWindow&, const std::string& line) {
                return kqtest::kIdle + at(line, 150, 48) + kqtest::TypedKeys("dt-box.pict") + kqtest::kIdle
                    + at(line, 268, 86) + kqtest::kIdle + shot("in-use") + kqtest::kReturnKey;
            } },
    };
    const std::string output = RunAnswering({}, "ct_2DAxisValues", std::move(steps), "Hana");
    EXPECT_NE(output.find("kqclient: alert: Dates: made 0 scale 0 0101 1/1/00 to 1/1/03 by 1 of 4; "
                          "resized 150 40 150 undone 20 30 100 60 100 redone 150 40; deep title 0 2 Sales / ; x 0 10 9 y 1; published 0; in use 0 0\n"),
        std::string::npos)
        << output;
    ExpectGolden(fFolder + "/dates-shown.png", "dialog-ct_2DAxisValues-dates");
    ExpectGolden(fFolder + "/dates-typed.png", "dialog-ct_2DAxisValues-dates-typed");
    ExpectGolden(fFolder + "/dates-category.png", "dialog-ct_2DAxisCategory-dates");
    ExpectGolden(fFolder + "/deep-title.png", "dialog-ct_Titles-deep");
    ExpectGolden(fFolder + "/in-use.png", "alert-chart-link-name-in-use");
    EXPECT_FALSE(std::filesystem::exists(fClientWorkingFolder + "/dt-box.pict"));
    ExpectGolden(fFolder + "/xy-first.png", "dialog-ct_2DAxisValues-xy-first");
}

// The link dialogs asked by the link commands given no name: the name
// typed in the publish-name dialog publishes the rectangle (0), the dialog
// cancelled publishes nothing (20); the publication chooser lists the
// publication, and the one chosen is removed with its file (0); with none
// left its OK stays disabled and it is cancelled (20). Two picture files
// opened under names that differ only in a letter's case are one entry of
// the document's links, which selects both objects. The Object menu's
// field item without a text being edited does nothing (46); with one, the
// field chosen (the orders' customer) goes in as a reference of 18
// characters at the selection; the format item with the selection outside
// a reference does nothing (15), inside the reference the format chosen
// from the list shows in it (11 characters more), and cancelled keeps it
// (20).
TEST_F(ChartDialogsTest, TheLinkDialogsNameAndChooseThePublications)
{
    fClientWorkingFolder = fFolder + "/links";
    std::filesystem::create_directories(fClientWorkingFolder);
    // A picture of 10 by 10 points under two names.
    std::string picture(512, '\0');
    for (int16_t word : { int16_t(14), int16_t(0), int16_t(0), int16_t(10), int16_t(10) }) {
        picture.push_back(char(uint16_t(word) >> 8));
        picture.push_back(char(word & 0xFF));
    }
    picture += std::string("\x00\x11\x01\xFF", 4);
    for (const char* name : { "/lnk-a.pict", "/lnk-A.pict" })
        std::ofstream(fClientWorkingFolder + name, std::ios::binary) << picture;
    const auto at = [](const std::string& line, int32_t h, int32_t v) { return Click(WindowOf(line), h, v); };
    const auto shot = [&](const char* name) { return "screenshot " + fFolder + "/" + name + ".png\n"; };
    std::vector<Step> steps = {
        { Shown("ct_HLPublish"),
            [&](const DialogWindow&, const std::string& line) {
                return kqtest::kIdle + at(line, 150, 48) + kqtest::TypedKeys("lnk-box.pict") + kqtest::kIdle
                    + shot("publish") + at(line, 268, 86);
            } },
        { Shown("ct_HLPublish"),
            [&](const DialogWindow&, const std::string& line) { return kqtest::kIdle + at(line, 175, 86); } },
        { Shown("ct_HLChoose"),
            [&](const DialogWindow&, const std::string& line) {
                return kqtest::kIdle + at(line, 100, 46) + kqtest::kIdle + shot("choose") + at(line, 268, 178);
            } },
        { Shown("ct_HLChoose"),
            [&](const DialogWindow&, const std::string& line) {
                return kqtest::kIdle + at(line, 268, 178) + kqtest::kIdle + shot("choose-none") + at(line, 175, 178);
            } },
        // Two picture files whose names differ only in the case of a letter.
        { "kqclient: dialog shown: OpenFile ",
            [&](const DialogWindow&, const std::string&) {
                return kqtest::TypedKeys(fClientWorkingFolder + "/lnk-a.pict") + kqtest::kReturnKey;
            } },
        { "kqclient: dialog shown: OpenFile ",
            [&](const DialogWindow&, const std::string&) {
                return kqtest::TypedKeys(fClientWorkingFolder + "/lnk-A.pict") + kqtest::kReturnKey;
            } },
        // The document's links: the one name, chosen.
        { Shown("ct_HLChoose"),
            [&](const DialogWindow&, const std::string& line) {
                return kqtest::kIdle + at(line, 100, 46) + kqtest::kIdle + shot("document-links") + at(line, 268, 178);
            } },
        // The third table's first field into the text at its selection.
        { Shown("ct_ChooseField"),
            [&](const DialogWindow&, const std::string& line) {
                return kqtest::kIdle + at(line, 100, 100) + kqtest::kIdle + at(line, 300, 64) + kqtest::kIdle
                    + shot("field") + at(line, 368, 198);
            } },
        // The reference's format: the second name of the list.
        { Shown("ct_FieldFormat"),
            [&](const DialogWindow&, const std::string& line) {
                return kqtest::kIdle + at(line, 150, 64) + kqtest::kIdle + shot("format") + at(line, 268, 216);
            } },
        { Shown("ct_FieldFormat"),
            [&](const DialogWindow&, const std::string& line) { return kqtest::kIdle + at(line, 175, 216); } },
    };
    const std::string output = RunAnswering({}, "ct_HLPublish", std::move(steps), "Gwen");
    EXPECT_NE(output.find("kqclient: alert: Links: publish 0 20 unlink 0 20; go to 0 2; field 46 0 23 format 15 0 34 20\n"), std::string::npos) << output;
    EXPECT_FALSE(std::filesystem::exists(fClientWorkingFolder + "/lnk-box.pict"));
    ExpectGolden(fFolder + "/publish.png", "dialog-ct_HLPublish");
    ExpectGolden(fFolder + "/choose.png", "dialog-ct_HLChoose");
    ExpectGolden(fFolder + "/choose-none.png", "dialog-ct_HLChoose-none");
    ExpectGolden(fFolder + "/document-links.png", "dialog-ct_HLChoose-document");
    ExpectGolden(fFolder + "/field.png", "dialog-ct_ChooseField");
    ExpectGolden(fFolder + "/format.png", "dialog-ct_FieldFormat");
}

} // namespace chart_dialogs_test

#!/usr/bin/perl
# Writes the mapping of each Mac code page that ICU does not carry, as Perl's
# Encode defines it, into one text file per code page for the converter
# build (ucvtgen build --code-pages <folder>):
#
#   codepages.pl <folder>
#
# <folder>/<code page>.txt holds, after "#" comment lines, one mapping a line
# in hexadecimal: "d <code> <unit>" for each byte or byte pair that decodes
# to exactly one UTF-16 unit, and "e <unit> <code>" for each UTF-16 unit
# that encodes to one or two bytes (a code of two bytes is lead * 256 + trail).
use strict;
use warnings;
use Encode ();

# The code pages by their Windows numbers, with Encode's names for them.
my %pages = (
    10002 => 'MacChineseTrad',
    10003 => 'MacKorean',
    10004 => 'MacArabic',
    10005 => 'MacHebrew',
    10008 => 'MacChineseSimp',
    10010 => 'MacRomanian',
    10021 => 'MacThai',
    10079 => 'MacIcelandic',
    10082 => 'MacCroatian',
);

my $folder = shift @ARGV or die "usage: codepages.pl <folder>\n";
-d $folder or mkdir $folder or die "cannot create $folder: $!\n";

# The one unit that bytes decode to as a whole, or undef.
sub decode_one {
    my ($encoding, $bytes) = @_;
    my $copy = $bytes;
    my $text = eval { $encoding->decode($copy, Encode::FB_CROAK) };
    return undef unless defined $text && length($text) == 1 && length($copy) == 0;
    my $unit = ord $text;
    return $unit <= 0xFFFF ? $unit : undef;
}

for my $codePage (sort { $a <=> $b } keys %pages) {
    my $name = $pages{$codePage};
    my $encoding = Encode::find_encoding($name) or die "Encode has no $name\n";
    my @lines;
    my %single;
    for my $b (0 .. 0xFF) {
        my $unit = decode_one($encoding, chr $b);
        next unless defined $unit;
        $single{$b} = 1;
        push @lines, sprintf "d %X %X", $b, $unit;
    }
    # Pairs: every lead byte that is no character by itself.
    for my $lead (0x80 .. 0xFF) {
        next if $single{$lead};
        for my $trail (0 .. 0xFF) {
            my $unit = decode_one($encoding, chr($lead) . chr($trail));
            push @lines, sprintf "d %X %X", $lead * 256 + $trail, $unit if defined $unit;
        }
    }
    for my $unit (0 .. 0xFFFF) {
        next if $unit >= 0xD800 && $unit <= 0xDFFF;
        my $bytes = eval { $encoding->encode(chr $unit, Encode::FB_CROAK) };
        next unless defined $bytes && length($bytes) >= 1 && length($bytes) <= 2;
        my $code = length($bytes) == 1 ? ord $bytes : ord(substr $bytes, 0, 1) * 256 + ord(substr $bytes, 1, 1);
        push @lines, sprintf "e %X %X", $unit, $code;
    }
    my $path = "$folder/$codePage.txt";
    open my $out, '>', "$path.tmp" or die "cannot write $path: $!\n";
    print $out "# $name (code page $codePage) from Perl's Encode $Encode::VERSION\n";
    print $out "$_\n" for @lines;
    close $out or die "cannot write $path: $!\n";
    rename "$path.tmp", $path or die "cannot write $path: $!\n";
}

// The XML subsystem's jobs beside the outside programs that do the same:
// a 50 MB document parsed into the DOM and walked (the XML commands' parse)
// against xmllint counting the same elements; a 10 MB document transformed
// by a style sheet (the XSLT object) against xsltproc; and 1,000 SOAP calls
// to a Spyne service on loopback with the program's HTTP client against
// libcurl posting the same envelopes, both replies read by the SOAP reader.
// The results of the two sides are compared after timing (element counts,
// canonical outputs, the calls' results); a difference is reported as an
// error of the benchmark.
#include "language/xml/XmlDocumentRegistry.h"
#include "language/xml/XmlDomCommands.h"

#include "xml/soap/HttpClient.h"
#include "xml/soap/SoapMessageReader.h"
#include "xml/XmlLibrary.h"
#include "xml/XsltTransformer.h"

#include "net/NetComponents.h"

#include "platform/native/NativeSpawn.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <xercesc/dom/DOM.hpp>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The lambda runs once per process, so all the benchmarks share one directory. mkdtemp replaces
// the X's in pattern in place, which is why pattern is a writable array and is read back after the
// call; if no directory can be made, the files go straight into /tmp.
std::string Folder()
{
    static std::string folder = [] {
        char pattern[] = "/tmp/kq-xml-bench-XXXXXX";
        return std::string(mkdtemp(pattern) != nullptr ? pattern : "/tmp");
    }();
    return folder;
}

// Runs the command through the shell and gathers its standard output up to end of file. An empty
// string means either that the pipe did not open or that the command printed nothing; callers
// cannot tell the two apart.
std::string Shell(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    (void)pclose(pipe);   // the output is compared
    return out;
}

// A catalogue of the size given (in bytes, roughly), with attributes,
// namespaces, text and CDATA.
std::string Catalogue(size_t bytes)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<catalog xmlns=\"urn:kq:books\" xmlns:x=\"urn:kq:x\">\n";
    // The size is tested before each book, so the text overshoots by at most one book and the
    // closing tag. Everything depends on i alone, so equal sizes give equal bytes: book 97 has id
    // b97, CDATA number 0 and price 47.5.
    for (int64_t i = 0; text.size() < bytes; ++i)
        text += "<book id=\"b" + std::to_string(i) + "\" x:lang=\"no\"><title>Bl\xc3\xa5" "b\xc3\xa6r " + std::to_string(i)
            + "</title><note><![CDATA[<raw> & " + std::to_string(i % 97) + "]]></note><price>" + std::to_string(i % 50)
            + ".5</price></book>\n";
    return text + "</catalog>\n";
}

// Writes the catalogue on the first request for a size and afterwards only looks up its path. The
// returned reference stays good when other sizes are added, since a std::map does not move its
// entries.
const std::string& CatalogueFile(size_t bytes)
{
    static std::map<size_t, std::string> files;
    auto found = files.find(bytes);
    if (found != files.end())
        return found->second;
    const std::string path = Folder() + "/catalog-" + std::to_string(bytes) + ".xml";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // another program can open the path.
    std::ofstream(path, std::ios::binary) << Catalogue(bytes);
    return files[bytes] = path;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every element under the node, the node included, walked with a stack of
// the nodes whose next siblings are still to come: the library finds a
// node's parent through a type check that costs as much as the step down,
// so the walk never asks for one.
int64_t CountElements(xercesc::DOMNode* node)
{
    int64_t count = 0;
    std::vector<xercesc::DOMNode*> pending;
    pending.push_back(node);
    while (!pending.empty()) {
        xercesc::DOMNode* at = pending.back();
        pending.pop_back();
        // The start node's siblings lie outside its subtree and are left out. A sibling is pushed
        // before the first child, so the child is popped first and the walk goes in document
        // order: for a holding b and c, the visits are a, b, c and the count is 3.
        if (at != node && at->getNextSibling() != nullptr)
            pending.push_back(at->getNextSibling());
        if (at->getNodeType() == xercesc::DOMNode::ELEMENT_NODE)
            ++count;
        if (at->getFirstChild() != nullptr)
            pending.push_back(at->getFirstChild());
    }
    return count;
}

constexpr size_t kDomBytes = 50 * 1024 * 1024;
constexpr size_t kXsltBytes = 10 * 1024 * 1024;

// The file is made and read into memory before the loop, so the timing covers the parse, the walk
// and the removal from the registry, but no disk access.
void BM_XmlDomParseWalk_Ours(benchmark::State& state)
{
    const std::string bytes = ReadFile(CatalogueFile(kDomBytes));
    int64_t elements = 0;
    for (auto _ : state) {
        // The parse yields a registry key, and the document is then looked up by it. Removing it
        // inside the loop keeps the 50 MB documents of successive iterations from piling up in
        // memory.
        const uint32_t key = ParseXmlBytesForCommand(bytes.data(), bytes.size(), false, false);
        XmlDomDocument* document = XmlDocumentRegistry::Shared().Find(key);
        if (document == nullptr) {
            state.SkipWithError("the document did not parse");
            return;
        }
        elements = CountElements(document->Document());
        (void)XmlDocumentRegistry::Shared().Remove(key);   // it was registered just now
    }
    const std::string peer = Shell("xmllint --xpath 'string(count(//*))' '" + CatalogueFile(kDomBytes) + "'");
    // xmllint ends its number with a newline, so only the leading digits are compared. The
    // catalogue has four elements per book and the root, so n books should give 4n + 1 on both
    // sides. Empty output never equals a number and is reported as a difference too.
    if (std::to_string(elements) != peer.substr(0, peer.find_first_not_of("0123456789")))
        state.SkipWithError(("elements differ from xmllint's: " + std::to_string(elements) + " / " + peer).c_str());
}

// Each iteration starts a new xmllint, so its process start and its reading of the file are part
// of the time. Only the presence of output is tested here; the count itself is compared in
// BM_XmlDomParseWalk_Ours.
void BM_XmlDomParseWalk_Peer(benchmark::State& state)
{
    const std::string& path = CatalogueFile(kDomBytes);
    std::string out;
    for (auto _ : state)
        out = Shell("xmllint --xpath 'string(count(//*))' '" + path + "'");
    if (out.empty())
        state.SkipWithError("xmllint did not run");
}

// The catalogue's elements are in a default namespace, and XPath 1.0 names without a prefix match
// no namespace, hence the b prefix. Prices run from 0.5 to 49.5 in a cycle of 50, so books 40 to
// 49 of each cycle pass the test, one in five.
const char kStylesheet[] = "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
                           "xmlns:b=\"urn:kq:books\" xmlns:x=\"urn:kq:x\">\n"
                           "<xsl:output method=\"xml\" encoding=\"UTF-8\"/>\n"
                           "<xsl:template match=\"/\"><list><xsl:for-each select=\"//b:book[b:price &gt; 40]\">"
                           "<item id=\"{@id}\" lang=\"{@x:lang}\"><xsl:value-of select=\"b:title\"/></item>"
                           "</xsl:for-each></list></xsl:template>\n</xsl:stylesheet>\n";

std::string StylesheetFile()
{
    const std::string path = Folder() + "/style.xsl";
    std::ofstream(path, std::ios::binary) << kStylesheet;
    return path;
}

void BM_XsltTransform_Ours(benchmark::State& state)
{
    const std::string source = CatalogueFile(kXsltBytes);
    const std::string style = StylesheetFile();
    const std::string result = Folder() + "/ours.xml";
    XSLTCommands transformer;
    for (auto _ : state) {
        // One transformer serves all iterations, so the error state is cleared before each run.
        transformer.ClearError();
        if (transformer.Transform(source, style, result) != 0) {
            state.SkipWithError(("the transformation failed: " + transformer.ErrorText()).c_str());
            return;
        }
    }
    const std::string peer = Folder() + "/peer.xml";
    Shell("xsltproc -o '" + peer + "' '" + style + "' '" + source + "'");
    // Canonical XML evens out differences that carry no meaning, such as attribute order, quote
    // style and the XML declaration, so the two serializers need not agree byte for byte.
    if (Shell("xmllint --c14n '" + result + "'") != Shell("xmllint --c14n '" + peer + "'"))
        state.SkipWithError("the result differs from xsltproc's");
}

void BM_XsltTransform_Peer(benchmark::State& state)
{
    const std::string source = CatalogueFile(kXsltBytes);
    const std::string style = StylesheetFile();
    const std::string result = Folder() + "/peer.xml";
    for (auto _ : state)
        Shell("xsltproc -o '" + result + "' '" + style + "' '" + source + "'");
}

// --- SOAP calls ---

class SoapService {
public:
    // Starts the Python service and takes the port from the first line it prints. Every early
    // return leaves fPort at 0, which the benchmarks test before they make a call.
    SoapService()
    {
        NativeSpawnRequest request;
        request.arguments = {"/usr/bin/python3", KQ_SOAP_SERVICE_SCRIPT};
        request.pipeOutput = true;
        if (fProcess.Start(request) != 0)
            return;
        std::string line;
        char buffer[64];
        // A read may return only part of the line, so the pieces are joined until a newline
        // arrives: "80" and then "80\n" give port 8080.
        while (line.find('\n') == std::string::npos) {
            const int32_t n = fProcess.Read(kNativeChildOutput, buffer, sizeof buffer, 30000);
            if (n <= 0)
                return;
            line.append(buffer, size_t(n));
        }
        fPort = std::atoi(line.c_str());
    }
    ~SoapService()
    {
        // The signal and the wait apply only if a child was started. Waiting after SIGTERM
        // collects the child's exit status.
        if (fProcess.ProcessId() > 0) {
            fProcess.Signal(SIGTERM);
            int32_t status = 0;
            (void)fProcess.WaitExit(10000, &status);   // ended by the signal
        }
    }
    int32_t Port() const { return fPort; }

private:
    NativeChildProcess fProcess;
    int32_t fPort = 0;
};

// The service starts at the first call and both SOAP benchmarks share it. That call comes before
// their timing loops, so Python's start is not timed; the destructor ends the service at program
// exit.
SoapService& Service()
{
    static SoapService service;
    return service;
}

// One iteration makes this many calls, so a time of 2,500 ms means 2.5 ms per call.
constexpr int32_t kSoapCalls = 1000;

// The envelope the SOAP client writes for add(2, 40) in SOAP 1.1.
const char kEnvelope[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<SOAP-ENV:Envelope "
    "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\" "
    "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n<SOAP-ENV:Body>\n<mns:add xmlns:mns=\"urn:kq:test\">\n"
    "<a xsi:type=\"xsd:int\">2</a>\n<b xsi:type=\"xsd:int\">40</b>\n</mns:add>\n</SOAP-ENV:Body>\n</SOAP-ENV:Envelope>";

std::string SumOf(const std::string& reply)
{
    std::unique_ptr<SOAP_Handlers> reader = ParseSoapMessage(reply.data(), reply.size());
    return reader->CountEntries() > 0 ? reader->EntryAt(0).value : std::string("<none>");
}

void BM_SoapCalls_Ours(benchmark::State& state)
{
    if (Service().Port() == 0 || !LoadNetworkComponentsFrom("")) {
        state.SkipWithError("no SOAP service or no network component");
        return;
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(Service().Port()) + "/soap11";
    std::string sum;
    for (auto _ : state) {
        for (int32_t i = 0; i < kSoapCalls; ++i) {
            // The pool and the HTTP object are new for every call, as the peer's curl handle is,
            // so both sides pay for their set-up each time.
            Net_BufferPool pool;
            pool.AddBuffer(Net_BufferPool::kRawBytes);
            // The minus one leaves out the string's terminating zero, which is not part of the
            // XML.
            pool.AddBlock(kEnvelope, sizeof kEnvelope - 1, Net_BufferPool::kRawBytes);
            HTTP http(url, false, "text/xml; charset=utf-8", true, false, true);
            http.AddHeader("SoapAction", "\"add\"");
            http.SetBodyPool(&pool);
            // The request head is given the body's size, so the pool has to be filled before this
            // point.
            http.WriteRequestHead(HTTP::kPost, pool.TotalSize());
            if (http.Send() != 0 || http.GetStatusCode() != 200) {
                state.SkipWithError("a call failed");
                return;
            }
            sum = SumOf(http.ResponseBody());
        }
    }
    if (sum != "42")
        state.SkipWithError(("the result is " + sum).c_str());
}

// libcurl may deliver one reply in several pieces, so each is appended. Returning a number other
// than the bytes offered would make libcurl abort the transfer.
size_t Collect(char* data, size_t size, size_t count, void* out)
{
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

void BM_SoapCalls_Peer(benchmark::State& state)
{
    if (Service().Port() == 0) {
        state.SkipWithError("no SOAP service");
        return;
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(Service().Port()) + "/soap11";
    // The global set-up precedes the first handle and stays outside the timed loop.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    std::string sum;
    for (auto _ : state) {
        for (int32_t i = 0; i < kSoapCalls; ++i) {
            CURL* curl = curl_easy_init();
            std::string reply;
            curl_slist* headers = nullptr;
            headers = curl_slist_append(headers, "Content-Type: text/xml; charset=utf-8");
            headers = curl_slist_append(headers, "SoapAction: \"add\"");
            // Asks the server to close after the reply, so that no call reuses a connection.
            headers = curl_slist_append(headers, "Connection: Close");
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, kEnvelope);
            // The option is read as a long through variadic arguments, hence the conversion.
            // libcurl does not copy the posted data, but kEnvelope is static and outlives the
            // transfer.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(sizeof kEnvelope - 1));
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
            const CURLcode result = curl_easy_perform(curl);
            // The header list must live until the transfer has ended. Both are released before the
            // result is tested, so the early return leaks nothing.
            curl_slist_free_all(headers);
            curl_easy_cleanup(curl);
            if (result != CURLE_OK) {
                state.SkipWithError("a call failed");
                return;
            }
            sum = SumOf(reply);
        }
    }
    if (sum != "42")
        state.SkipWithError(("the result is " + sum).c_str());
}

} // namespace

// The iteration counts are fixed so that the library does not repeat these long jobs to reach its
// minimum time.
BENCHMARK(BM_XmlDomParseWalk_Ours)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_XmlDomParseWalk_Peer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_XsltTransform_Ours)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_XsltTransform_Peer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SoapCalls_Ours)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SoapCalls_Peer)->Unit(benchmark::kMillisecond)->Iterations(1);

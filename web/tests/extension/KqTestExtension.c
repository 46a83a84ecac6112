/* An extension library the gateway tests load from a web folder's cgi-bin:
 * plain C over web/IsapiExtension.h alone. The query string picks what it
 * does: "hello" (the default) writes a page with the request's method and
 * query and how many requests this loaded copy served; "probe" reports the
 * callbacks' answers at their edges; "post" echoes the posted body read
 * with ReadClient; "pending" writes in two asynchronous orders and then
 * says it is done; "transmit" sends the web folder's page.html between a
 * head and a tail; "redirect" moves to /page.html; "error" fails; "forever"
 * answers pending and never says it is done. */
#include "web/IsapiExtension.h"

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

/* Raised at the top of HttpExtensionProc before the query is looked at, so "error" and "forever"
   requests count too. The count starts at 0 with a fresh load of the library. */
static int sRequests = 0;
static int sTerminations = 0;

/* Takes the length with strlen, so the text must be zero-terminated and a zero byte inside it ends
   the output. The count can live on this stack frame because the write is synchronous. */
static void Write(EXTENSION_CONTROL_BLOCK* ecb, const char* text)
{
    DWORD bytes = (DWORD)strlen(text);
    (void)ecb->WriteClient(ecb->ConnID, (LPVOID)text, &bytes, HSE_IO_SYNC);
}

/* The status line goes in the buffer argument and the header block in the last one, cast to
   LPDWORD as ISAPI has it for this request. The empty line at the end closes the headers, so what
   Write sends next is body. */
static void Header(EXTENSION_CONTROL_BLOCK* ecb)
{
    (void)ecb->ServerSupportFunction(ecb->ConnID, HSE_REQ_SEND_RESPONSE_HEADER, (LPVOID) "200 OK", NULL,
        (LPDWORD) "Content-Type: text/plain\r\nX-Extension: yes\r\n\r\n");
}

BOOL GetExtensionVersion(HSE_VERSION_INFO* version)
{
    version->dwExtensionVersion = HSE_VERSION;
    strcpy(version->lpszExtensionDesc, "test extension");
    return 1;
}

BOOL TerminateExtension(DWORD flags)
{
    (void)flags;
    /* Shown by the "hello" page, so a number above 0 there means this copy went on serving after
       it had been told to terminate. */
    ++sTerminations;
    return 1;
}

/* Static storage, because an asynchronous write may still read these bytes after the function that
   started it has returned. */
static char sSecond[] = "second";
static char sFirst[] = "first,";

/* Runs once for each finished asynchronous write and starts the next one or ends the session. When
   both writes complete whole, the body reads "first,(6,0)second(6,0)", as both texts are 6 bytes
   long. */
static void PendingDone(EXTENSION_CONTROL_BLOCK* ecb, PVOID context, DWORD bytes, DWORD error)
{
    /* The address of sStep, handed over when the callback was registered. */
    int* step = (int*)context;
    char line[64];
    ++*step;
    snprintf(line, sizeof line, "(%u,%u)", (unsigned)bytes, (unsigned)error);
    Write(ecb, line);
    /* The first completion starts the second write and must not end the session, since that write
       is still to come. Its completion calls this function again with the step at 2, and that call
       says the session is done. */
    if (*step == 1) {
        DWORD count = (DWORD)strlen(sSecond);
        (void)ecb->WriteClient(ecb->ConnID, sSecond, &count, HSE_IO_ASYNC);
        return;
    }
    (void)ecb->ServerSupportFunction(ecb->ConnID, HSE_REQ_DONE_WITH_SESSION, NULL, NULL, NULL);
}

/* The descriptor outlives HttpExtensionProc, which returns while the file is still being sent;
   TransmitDone closes it. There is one slot, with -1 for no file. */
static int sFile = -1;

static void TransmitDone(EXTENSION_CONTROL_BLOCK* ecb, PVOID context, DWORD bytes, DWORD error)
{
    char line[64];
    (void)context;
    snprintf(line, sizeof line, "(%u,%u)", (unsigned)bytes, (unsigned)error);
    /* Written after the tail, so the byte count and error stand behind the closing "]" in the
       response. */
    Write(ecb, line);
    close(sFile);
    sFile = -1;
    (void)ecb->ServerSupportFunction(ecb->ConnID, HSE_REQ_DONE_WITH_SESSION, NULL, NULL, NULL);
}

/* Static because its address is the completion callback's context and is used after
   HttpExtensionProc has returned. */
static int sStep = 0;

/* Compares the whole query, case included, with one word after another; an empty or unknown query
   falls through to the "hello" page. The return value tells the gateway whether the request is
   finished or stays open for a later HSE_REQ_DONE_WITH_SESSION. */
DWORD HttpExtensionProc(EXTENSION_CONTROL_BLOCK* ecb)
{
    const char* query = ecb->lpszQueryString;
    char line[600];
    ++sRequests;
    /* Returns before Header, so the extension itself has sent nothing when it fails. */
    if (strcmp(query, "error") == 0)
        return HSE_STATUS_ERROR;
    if (strcmp(query, "forever") == 0)
        return HSE_STATUS_PENDING;
    if (strcmp(query, "redirect") == 0) {
        char url[] = "/page.html";
        DWORD size = (DWORD)strlen(url);
        (void)ecb->ServerSupportFunction(ecb->ConnID, HSE_REQ_SEND_URL_REDIRECT_RESP, url, &size, NULL);
        return HSE_STATUS_SUCCESS;
    }
    if (strcmp(query, "probe") == 0) {
        /* Holds "GET" and its terminator, 4 bytes, while the call below is told there are only 3. */
        char small[4];
        char big[64];
        DWORD size = 0;
        BOOL ok;
        Header(ecb);
        /* One byte too small: refused with the size it needs. */
        size = (DWORD)strlen("GET");
        ok = ecb->GetServerVariable(ecb->ConnID, "REQUEST_METHOD", small, &size);
        snprintf(line, sizeof line, "small=%d,%u,%d ", ok, (unsigned)size, errno);
        Write(ecb, line);
        /* The callbacks take the size as both input and output, so it is set again before each
           call. */
        size = sizeof big;
        ok = ecb->GetServerVariable(ecb->ConnID, "REQUEST_METHOD", big, &size);
        /* The buffer is printed only after a success; otherwise nothing may have been put in it. */
        snprintf(line, sizeof line, "fits=%d,%u,%s ", ok, (unsigned)size, ok ? big : "");
        Write(ecb, line);
        size = sizeof big;
        ok = ecb->GetServerVariable(ecb->ConnID, "NO_SUCH_VARIABLE", big, &size);
        snprintf(line, sizeof line, "missing=%d,%d ", ok, errno);
        Write(ecb, line);
        size = sizeof big;
        ok = ecb->ReadClient(ecb->ConnID, big, &size);
        snprintf(line, sizeof line, "read=%d,%d ", ok, errno);
        Write(ecb, line);
        size = sizeof big;
        /* No completion callback is registered in this branch, so the answer is the one given to
           an asynchronous read without one. */
        ok = ecb->ServerSupportFunction(ecb->ConnID, HSE_REQ_ASYNC_READ_CLIENT, big, &size, NULL);
        snprintf(line, sizeof line, "asyncread=%d,%d ", ok, errno);
        Write(ecb, line);
        ok = ecb->ServerSupportFunction(ecb->ConnID, HSE_REQ_IS_KEEP_CONN, &ok, NULL, NULL);
        snprintf(line, sizeof line, "keep=%d ", ok);
        Write(ecb, line);
        ok = ecb->ServerSupportFunction(ecb->ConnID, 9999, NULL, NULL, NULL);
        snprintf(line, sizeof line, "unknown=%d ", ok);
        Write(ecb, line);
        strcpy(big, "/docs/a.txt");
        {
            /* A second buffer, because snprintf must not format into the same array it reads the
               path from. */
            char mapped[600];
            /* The path is mapped in place, and the mapped one can be much longer than the URL, so
               it moves from the 64 bytes of big to the 600 of line. */
            memcpy(line, big, strlen(big) + 1);
            size = (DWORD)strlen(line);
            ok = ecb->ServerSupportFunction(ecb->ConnID, HSE_REQ_MAP_URL_TO_PATH, line, &size, NULL);
            snprintf(mapped, sizeof mapped, "map=%d,%u,%s ", ok, (unsigned)size, line);
            Write(ecb, mapped);
        }
        snprintf(line, sizeof line, "block=%u,%u,%s,%s,%u\n", (unsigned)ecb->cbSize, (unsigned)ecb->dwVersion,
            ecb->lpszMethod, ecb->lpszPathInfo, (unsigned)ecb->cbTotalBytes);
        Write(ecb, line);
        return HSE_STATUS_SUCCESS;
    }
    if (strcmp(query, "post") == 0) {
        /* Six bytes of body and a terminator, so that a longer body needs several reads: 11 bytes
           come as 6 and 5 if each read is filled. */
        char piece[7];
        DWORD size;
        Header(ecb);
        snprintf(line, sizeof line, "total=%u type=%s body=", (unsigned)ecb->cbTotalBytes, ecb->lpszContentType);
        Write(ecb, line);
        /* A failing ReadClient is the only way out of the loop. Nothing runs between that call and
           the use of errno below, so "end=" shows the error of the last read. */
        for (;;) {
            size = sizeof piece - 1;
            if (!ecb->ReadClient(ecb->ConnID, piece, &size))
                break;
            piece[size] = 0;
            Write(ecb, piece);
        }
        snprintf(line, sizeof line, " end=%d\n", errno);
        Write(ecb, line);
        return HSE_STATUS_SUCCESS;
    }
    if (strcmp(query, "pending") == 0) {
        DWORD count = (DWORD)strlen(sFirst);
        /* An earlier "pending" request leaves the step at 2; without the reset PendingDone would
           end the session after the first write. */
        sStep = 0;
        /* The order matters: headers first, then the callback, then the asynchronous write whose
           completion needs that callback. */
        Header(ecb);
        (void)ecb->ServerSupportFunction(ecb->ConnID, HSE_REQ_IO_COMPLETION, (LPVOID)&PendingDone, NULL,
            (LPDWORD)&sStep);
        (void)ecb->WriteClient(ecb->ConnID, sFirst, &count, HSE_IO_ASYNC);
        return HSE_STATUS_PENDING;
    }
    if (strcmp(query, "transmit") == 0) {
        HSE_TF_INFO info;
        char path[300] = "/page.html";
        /* The length of the URL, not the room in the buffer; the call replaces the URL with the
           file's path in the same array. */
        DWORD size = (DWORD)strlen(path);
        (void)ecb->ServerSupportFunction(ecb->ConnID, HSE_REQ_MAP_URL_TO_PATH, path, &size, NULL);
        sFile = open(path, O_RDONLY);
        /* Fields not set below stay zero, among them the byte count, which in ISAPI asks for the
           file up to its end. */
        memset(&info, 0, sizeof info);
        info.pfnHseIO = &TransmitDone;
        info.hFile = (HANDLE)(intptr_t)sFile;
        /* Skips the first two bytes, so a page starting "<html>" is sent from "tml>" on. */
        info.Offset = 2;
        /* This branch does not call Header, so the head carries the status line and headers
           itself. Its last character and the tail put the file's part in brackets. */
        info.pHead = (PVOID) "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n[";
        info.HeadLength = (DWORD)strlen((const char*)info.pHead);
        info.pTail = (PVOID) "]";
        info.TailLength = 1;
        info.dwFlags = HSE_IO_ASYNC;
        if (!ecb->ServerSupportFunction(ecb->ConnID, HSE_REQ_TRANSMIT_FILE, &info, NULL, NULL))
            return HSE_STATUS_ERROR;
        return HSE_STATUS_PENDING;
    }
    Header(ecb);
    snprintf(line, sizeof line, "hello method=%s query=%s requests=%d terminations=%d\n", ecb->lpszMethod, query,
        sRequests, sTerminations);
    Write(ecb, line);
    return HSE_STATUS_SUCCESS;
}

# A small SOAP service for the web service tests and benchmarks: strings,
# numbers, dates, times, booleans, an array and a fault, in SOAP 1.1 under
# /soap11 and SOAP 1.2 under /soap12, on a free loopback port it prints.
import datetime
import sys
from wsgiref.simple_server import make_server, WSGIRequestHandler, WSGIServer
from socketserver import ThreadingMixIn

from spyne import Application, rpc, ServiceBase, Unicode, Integer32, Float, Date, Time, Boolean, Array, Fault, ByteArray
from spyne.protocol.soap import Soap11, Soap12
from spyne.server.wsgi import WsgiApplication


class KqService(ServiceBase):
    @rpc(Unicode, _returns=Unicode)
    def echo(ctx, text):
        return "[%s]" % text

    @rpc(Integer32, Integer32, _returns=Integer32)
    def add(ctx, a, b):
        return a + b

    @rpc(Float, _returns=Float)
    def half(ctx, x):
        return x / 2

    @rpc(Date, _returns=Date)
    def next_day(ctx, day):
        return day + datetime.timedelta(days=1)

    @rpc(Time, _returns=Time)
    def later(ctx, t):
        return (datetime.datetime.combine(datetime.date(2000, 1, 1), t) + datetime.timedelta(minutes=90)).time()

    @rpc(Boolean, _returns=Boolean)
    def negate(ctx, b):
        return not b

    @rpc(Integer32, _returns=Array(Integer32))
    def count(ctx, n):
        return list(range(1, n + 1))

    @rpc(Array(Integer32), _returns=Integer32)
    def total(ctx, numbers):
        return sum(numbers or [])

    @rpc(ByteArray, _returns=ByteArray)
    def mirror(ctx, data):
        return [b"".join(data)[::-1]]

    @rpc(Unicode, _returns=Unicode)
    def fail(ctx, why):
        raise Fault(faultcode="Server", faultstring="failed: %s" % why)


def application(protocol):
    return WsgiApplication(Application([KqService], "urn:kq:test", in_protocol=protocol(), out_protocol=protocol()))


soap11 = application(Soap11)
soap12 = application(Soap12)


def route(environ, start_response):
    if environ.get("PATH_INFO", "").startswith("/soap12"):
        return soap12(environ, start_response)
    return soap11(environ, start_response)


class Quiet(WSGIRequestHandler):
    def log_message(self, *args):
        pass


class Threading(ThreadingMixIn, WSGIServer):
    daemon_threads = True


server = make_server("127.0.0.1", 0, route, server_class=Threading, handler_class=Quiet)
print(server.server_port, flush=True)
server.serve_forever()

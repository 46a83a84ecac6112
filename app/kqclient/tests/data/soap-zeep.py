#!/usr/bin/python3
# A SOAP client of zeep against kqclient's web server: reads the WSDL at
# the URL given (/KQWSDL or /KQWSDL/DOC), lists its operations and calls
# each published method of the sample, one line per result.
import datetime
import sys

import lxml.etree

import zeep
import zeep.exceptions
import zeep.transports

# The SOAP encoding's schema, which the RPC description imports, as far as
# zeep reads it: the test runs without the network.
ENCODING = b"""<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema"
 xmlns:tns="http://schemas.xmlsoap.org/soap/encoding/"
 targetNamespace="http://schemas.xmlsoap.org/soap/encoding/">
 <xs:attribute name="arrayType" type="xs:string"/>
 <xs:attribute name="offset" type="xs:string"/>
 <xs:complexType name="Array">
  <xs:sequence><xs:any minOccurs="0" maxOccurs="unbounded" processContents="lax"/></xs:sequence>
  <xs:attribute ref="tns:arrayType"/>
  <xs:attribute ref="tns:offset"/>
  <xs:attribute name="id" type="xs:ID"/>
  <xs:attribute name="href" type="xs:anyURI"/>
  <xs:anyAttribute namespace="##other" processContents="lax"/>
 </xs:complexType>
</xs:schema>"""


class OfflineTransport(zeep.transports.Transport):
    def load(self, url):
        if url.startswith("http://schemas.xmlsoap.org/soap/encoding"):
            return ENCODING
        return super().load(url)


url = sys.argv[1]
client = zeep.Client(url, transport=OfflineTransport())
service = client.service
names = sorted(op for binding in client.wsdl.bindings.values() for op in binding._operations)
print("operations " + ",".join(names))


def show(label, call):
    try:
        value = call()
    except zeep.exceptions.Fault as fault:
        print("%s fault %s [%s]" % (label, fault.code, fault.message))
        return
    if isinstance(value, list):
        # The SOAP-encoded items of an RPC reply come as their elements.
        value = ",".join(v.text if hasattr(v, "tag") else str(v) for v in value)
    elif hasattr(value, "__values__"):
        value = ",".join(str(v) for v in value.__values__.values())
    print("%s %s" % (label, value))


show("greet", lambda: service.Web_greet("Z\u00fcrich <&>"))
show("add", lambda: service.Web_add(40, 2))
show("half", lambda: service.Web_half(5.0))
show("next_day", lambda: service.Web_next_day(datetime.date(2004, 2, 28)))
show("squares", lambda: service.Web_squares(4))
show("refuse", lambda: service.Web_refuse("the call"))


def total(values):
    # The document style's array is a sequence of items; the RPC style's
    # a SOAP-encoded array.
    if url.endswith("/DOC"):
        return service.Web_total({"item": values})
    items = []
    for value in values:
        item = lxml.etree.Element("item")
        item.text = str(value)
        items.append(item)
    return service.Web_total({"_value_1": items})


# The second list replaces the first in the web process that served it.
show("total", lambda: total([1, 2, 3]))
show("total again", lambda: total([10]))
show("blob", lambda: service.Web_blob("caf\u00e9"))

#!/usr/bin/env python3
"""A browser runs the refresh script of a form a session serves: headless
Chromium opens the "Web visit entry" form, whose method sets a timer and
counts its timer events in a variable the page shows, and waits until the
page shows a count of three. Prints "ok timer" when it does.
Usage: web-timer.py PORT"""
import sys

from selenium import webdriver
from selenium.common.exceptions import StaleElementReferenceException
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

port = sys.argv[1]
options = Options()
for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage"):
    options.add_argument(argument)
options.binary_location = "/usr/bin/chromium"
driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
try:
    driver.set_page_load_timeout(120)
    wait = WebDriverWait(driver, 120, ignored_exceptions=(StaleElementReferenceException,))
    driver.get(f"http://127.0.0.1:{port}/KQMethod/Web%20visit%20entry")
    wait.until(lambda d: d.find_elements(By.NAME, "KQVar.bMark"))
    print("form", driver.current_url, driver.execute_script("return document.baseURI"))
    wait.until(lambda d: "3" in d.find_element(By.TAG_NAME, "body").text.split())
    print("refreshed", driver.current_url)
    print("ok timer")
except Exception as error:  # the test reads the reason
    print("FAIL", type(error).__name__, error)
    print(driver.page_source[:2000])
    sys.exit(1)
finally:
    driver.quit()
